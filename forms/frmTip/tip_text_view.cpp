#include "forms/frmTip/tip_text_view.h"

#include "forms/common/arabic_font.h"
#include "forms/common/contrast.h"
#include "forms/common/control_factory.h"

#include <QEvent>
#include <QPalette>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>
#include <QVariant>


namespace quenrith::tip_text {

namespace {

// Marks the reference's paragraphs, so the text without it can be told apart.
constexpr int kReferenceProperty = QTextFormat::UserProperty + 1;

// Sizes relative to the box's font, so that Larger and Smaller Text move
// every paragraph together: +1 is 1.2 times, -1 is 0.8 times, -2 is 0.7.
constexpr int kArabicSize = 1; // Naskh letters are small for their size
constexpr int kReferenceSize = -1;
constexpr int kGapSize = -2;

// Each paragraph takes its direction from its own letters. The plain text
// box gives every paragraph one alignment; "justify" ends a right-to-left
// line at the right, and with "left" beside it no line is stretched, so the
// Arabic lies at the right and the English at the left, ragged.
void setLayout(QPlainTextEdit *box)
{
    QTextOption option = box->document()->defaultTextOption();
    option.setTextDirection(Qt::LayoutDirectionAuto);
    option.setAlignment(Qt::AlignJustify | Qt::AlignLeft);
    box->document()->setDefaultTextOption(option);
}

QTextCharFormat paragraphFormat(const QString &text, int size)
{
    QTextCharFormat format;
    if (arabic_font::hasArabic(text)) {
        const QString family = arabic_font::family();
        if (!family.isEmpty())
            format.setFontFamilies(QStringList{family});
        // An Arabic paragraph, not an English one naming an Arabic word.
        if (text.isRightToLeft())
            size += kArabicSize;
    }
    if (size != 0)
        format.setProperty(QTextFormat::FontSizeAdjustment, size);
    return format;
}

void addParagraph(QTextCursor &cursor, const QString &text, const QTextCharFormat &format, bool reference)
{
    if (!cursor.atStart())
        cursor.insertBlock();
    QTextBlockFormat block;
    if (reference)
        block.setProperty(kReferenceProperty, true);
    cursor.setBlockFormat(block);
    cursor.setBlockCharFormat(format);
    cursor.insertText(text, format);
}

// Draws the reference again when the box's colours change (a dark theme
// chosen while the program runs).
class Recolorer : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::PaletteChange)
            recolor(static_cast<QPlainTextEdit *>(watched));
        return false;
    }
};

void watchColours(QPlainTextEdit *box)
{
    static constexpr char kWatched[] = "quenrithReferenceColours";
    if (box->property(kWatched).toBool())
        return;
    box->setProperty(kWatched, true);
    box->installEventFilter(new Recolorer(box));
}

} // namespace

void show(QPlainTextEdit *box, const Shown &tip)
{
    setLayout(box);
    watchColours(box);
    box->document()->clear();
    QTextCursor cursor(box->document());
    // One change for the whole tip: laid out once, not after each paragraph.
    cursor.beginEditBlock();
    QTextCharFormat gap;
    gap.setProperty(QTextFormat::FontSizeAdjustment, kGapSize);
    if (!tip.arabic.isEmpty()) {
        addParagraph(cursor, boxText(tip.arabic), paragraphFormat(tip.arabic, 0), false);
        addParagraph(cursor, QString(), gap, false);
    }
    addParagraph(cursor, boxText(tip.saying), paragraphFormat(tip.saying, 0), false);
    if (!tip.reference.isEmpty()) {
        addParagraph(cursor, QString(), gap, true);
        QTextCharFormat format = paragraphFormat(tip.reference, kReferenceSize);
        format.setForeground(referenceColor(box->palette()));
        addParagraph(cursor, boxText(tip.reference), format, true);
    }
    cursor.endEditBlock();
    // The caret at the start, as a new text leaves it.
    box->setTextCursor(QTextCursor(box->document()));
    arabic_font::warnIfUndrawable(box->window(), tip.arabic + tip.saying + tip.reference);
}

void recolor(QPlainTextEdit *box)
{
    QTextCharFormat color;
    color.setForeground(referenceColor(box->palette()));
    for (QTextBlock block = box->document()->begin(); block.isValid(); block = block.next()) {
        if (!isReference(block) || block.text().isEmpty())
            continue;
        QTextCursor cursor(block);
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(color);
    }
}

void showMessage(QPlainTextEdit *box, const QString &text)
{
    setLayout(box);
    box->setPlainText(boxText(text));
}

bool isReference(const QTextBlock &block)
{
    return block.blockFormat().boolProperty(kReferenceProperty);
}

QString sayingText(const QPlainTextEdit *box)
{
    QStringList paragraphs;
    for (QTextBlock block = box->document()->begin(); block.isValid(); block = block.next()) {
        if (!isReference(block))
            paragraphs << block.text();
    }
    return paragraphs.join(u'\n');
}

QColor referenceColor(const QPalette &palette)
{
    const QColor text = palette.color(QPalette::Text);
    const QColor base = palette.color(QPalette::Base);
    // A third of the way toward the background, less where that would make
    // it hard to read.
    for (double share = 0.35; share > 0; share -= 0.05) {
        const QColor muted = contrast::mix(text, base, share);
        if (contrast::ratio(muted, base) >= 4.5)
            return muted;
    }
    return text;
}

} // namespace quenrith::tip_text
