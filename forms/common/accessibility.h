#pragma once
// What screen readers (AT-SPI on Linux, UI Automation on Windows) are told
// about the windows beyond Qt's defaults:
// - a window is a frame, or a dialog when it keeps the focus like a modal
//   one, and controls hidden for good are left out of it;
// - a label that shows a value is named by its caption and reads out the
//   value as its text, tied to the caption both ways, so a reader says
//   "Current hadith: 7" (the caption's accessible name where it has one);
// - a button whose work is done on a key press rather than a click does
//   that work on the accessible Press action too;
// - a picture that takes the focus is an image, not a frame;
// - a number the user changes only with buttons beside it is a read-only
//   spin button holding that number;
// - controls that lie over a titled frame without being in it are read
//   inside it, so a reader names the frame as their group;
// - the saying's text box tells the language of each paragraph, so the
//   Arabic above an English saying is spoken as Arabic;
// - a notice is a notification: shown again, what its label says is
//   spoken wherever the focus is.

#include <QList>

class QAbstractButton;
class QGroupBox;
class QLabel;
class QLineEdit;
class QObject;
class QPlainTextEdit;
class QString;
class QWidget;

namespace quenrith::accessibility {

// Installs the program's descriptions; once is enough, more is harmless.
void install();

// `value` shows what `caption` (a label or a titled frame in the same
// window) names.
void tieToCaption(QLabel *value, QWidget *caption);

// The accessible Press action on `button` presses Space on it.
void pressIsSpace(QAbstractButton *button);

// `picture` is described as a picture (an image), not as a frame.
void describeAsPicture(QWidget *picture);

// `box` (read-only, holding a whole number that other controls change) is
// described as a read-only spin button: its value and its text are the
// number, and a change of it is told as a change of value.
void describeAsNumber(QLineEdit *box);

// `members`, which lie over `frame` (in the same window) without being in
// it, are read as its contents: a reader says the frame's caption as the
// group they belong to. Members are option buttons, check boxes, or
// controls described by this file (pressIsSpace, describeAsNumber).
void groupUnder(QGroupBox *frame, const QList<QWidget *> &members);

// `box` (read-only plain text) tells a reader each paragraph's language,
// from the script of its letters: Arabic "ar", Latin "en".
void tellLanguages(QPlainTextEdit *box);

// `notice` (a widget holding a label, taking no focus) is described as a
// notification.
void describeAsNotification(QWidget *notice);

// `notice` (see describeAsNotification) is shown again, its label now
// saying `text`: AT-SPI readers (Orca) speak a notification shown, with
// the labels in it; UI Automation readers (Narrator, NVDA) are sent the
// text in a notification event. The focus stays where it is.
void announce(QWidget *notice, QLabel *label, const QString &text);

// Drops a description made before the object was fully built, so the next
// one asked for is the program's own.
void renew(QObject *object);

} // namespace quenrith::accessibility
