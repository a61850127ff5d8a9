#pragma once
// How the main window's text box lays out a tip: the Arabic saying above
// the English one where both are shown, each paragraph in its own face and
// starting at the side its script starts from (the Arabic at the right, the
// English at the left with a ragged right edge), and under them, smaller
// and muted, the full source with its grading. It stays one text box, so a
// screen reader reads it all, each paragraph in its own language.

#include <QString>

class QColor;
class QPalette;
class QPlainTextEdit;
class QTextBlock;

namespace quenrith::tip_text {

struct Shown {
    QString arabic; // empty unless the Arabic is shown above
    QString saying;
    QString reference; // empty when not shown, or the line has none
};

// Puts `tip` into `box`, replacing what it showed.
void show(QPlainTextEdit *box, const Shown &tip);

// Draws the reference again in the colour the box's palette now asks for.
void recolor(QPlainTextEdit *box);

// A message (CR LF lines, as written) in place of a tip.
void showMessage(QPlainTextEdit *box, const QString &text);

// Whether `block` is the reference under the saying, or the gap above it.
bool isReference(const QTextBlock &block);

// The box's text as `toPlainText()` gives it, less the reference.
QString sayingText(const QPlainTextEdit *box);

// The colour the reference is drawn in: the text colour a little toward
// the background, never under 4.5:1 against it.
QColor referenceColor(const QPalette &palette);

} // namespace quenrith::tip_text
