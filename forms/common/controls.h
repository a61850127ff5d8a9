#pragma once
// Controls as every window makes them: named after the designer's name (tests
// and accessibility find them so), labels that show text as written, and
// buttons that act on Enter only when the window says so.

#include <QString>

class QColor;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace quenrith {

template <class T>
T *named(T *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// A label showing `text` as plain text: never markup, never an access key.
QLabel *makeLabel(QWidget *parent, const char *name, const QString &text);
// The same in a fixed text colour.
QLabel *makeLabel(QWidget *parent, const char *name, const QString &text, const QColor &colour);
QPushButton *makeButton(QWidget *parent, const char *name, const QString &text);
QGroupBox *makeFrame(QWidget *parent, const char *name, const QString &title);
// A text box the user may select and copy from but not edit, with its
// vertical scroll bar always shown; Tab moves on rather than typing.
QPlainTextEdit *makeReadOnlyTextBox(QWidget *parent, const char *name, const QString &accessibleName);

// Text for a text box, which breaks lines at LF only: CR LF and a lone CR
// become LF.
QString boxText(const QString &text);

// Puts a window in the middle of the primary screen's free area.
void centreOnScreen(QWidget *window);

} // namespace quenrith
