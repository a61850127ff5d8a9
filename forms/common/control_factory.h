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
// A frame whose outline shows under every style: one is drawn where the
// style draws frames without it.
QGroupBox *makeOutlinedFrame(QWidget *parent, const char *name, const QString &title);
// A text box the user may select and copy from but not edit, with its
// vertical scroll bar always shown; Tab moves on rather than typing.
QPlainTextEdit *makeReadOnlyTextBox(QWidget *parent, const char *name, const QString &accessibleName);

// Shows `text` whole in `label` when it fits: in the label's own font, else
// in a smaller size of it, down to kMinFittedPoints; what still does not fit
// ends in "…" at its logical end (the left, for right-to-left text). The
// whole text stays the label's tooltip, and its value for screen readers.
inline constexpr qreal kMinFittedPoints = 7;
void showFitted(QLabel *label, const QString &text);
// The whole text that showFitted() was given, or the label's own.
QString fullText(const QLabel *label);

// Text for a text box, which breaks lines at LF only: CR LF and a lone CR
// become LF.
QString boxText(const QString &text);

// Puts a window in the middle of the primary screen's free area.
void centreOnScreen(QWidget *window);

} // namespace quenrith
