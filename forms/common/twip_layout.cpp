#include "forms/common/twip_layout.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStyle>
#include <QTextDocument>
#include <QTextLayout>
#include <QWidget>

#include <cmath>

namespace quenrith {

namespace {

constexpr double kDesignLineHeight = 13.0;
constexpr double kMaxScale = 4.0;
constexpr double kScaleStep = 0.02;

// Caption as drawn: "&&" shows one ampersand, a lone "&" marks the access key.
QString shownText(QString text)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(u'&');
    text.replace(u'\x01', u'&');
    return text;
}

int toPixels(int twips, double scale)
{
    return int(std::lround(twips * scale / 15.0));
}

int textWidth(const QWidget *w, const QString &text)
{
    return QFontMetrics(w->font()).horizontalAdvance(text);
}

} // namespace

void TwipLayout::place(QWidget *w, int left, int top, int width, int height)
{
    m_items.push_back({w, QRect(left, top, width, height)});
}

void TwipLayout::fitWholeText(QPlainTextEdit *box)
{
    m_wholeText.push_back(box);
}

int TwipLayout::px(int twips) const
{
    return toPixels(twips, m_scale);
}

double TwipLayout::fontScale(const QWidget *window)
{
    const double h = QFontMetrics(window->font()).height();
    return std::max(1.0, h / kDesignLineHeight);
}

bool TwipLayout::captionFits(const QWidget *control, const QSize &size)
{
    const QFontMetrics fm(control->font());
    const QStyle *style = control->style();
    if (auto *label = qobject_cast<const QLabel *>(control)) {
        if (label->text().isEmpty() || !label->pixmap().isNull())
            return true;
        if (label->wordWrap()) {
            const QRect need =
                fm.boundingRect(QRect(0, 0, size.width(), 1 << 20), Qt::TextWordWrap, label->text());
            return need.height() <= size.height();
        }
        return textWidth(label, shownText(label->text())) <= size.width();
    }
    if (auto *check = qobject_cast<const QCheckBox *>(control)) {
        const int box = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, check)
                        + style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, check);
        return box + textWidth(check, shownText(check->text())) + 2 <= size.width()
               && fm.height() <= size.height();
    }
    if (auto *radio = qobject_cast<const QRadioButton *>(control)) {
        const int dot = style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, radio)
                        + style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, radio);
        return dot + textWidth(radio, shownText(radio->text())) + 2 <= size.width()
               && fm.height() <= size.height();
    }
    if (auto *button = qobject_cast<const QAbstractButton *>(control)) {
        // Room for the bevel and the focus frame on both sides.
        const int margin = 2 * (style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) / 2 + 2);
        return textWidth(button, shownText(button->text())) + margin <= size.width()
               && fm.height() + 2 <= size.height();
    }
    if (auto *group = qobject_cast<const QGroupBox *>(control)) {
        return group->title().isEmpty() || textWidth(group, shownText(group->title())) + 16 <= size.width();
    }
    if (auto *edit = qobject_cast<const QLineEdit *>(control)) {
        return textWidth(edit, edit->text()) + 8 <= size.width() && fm.height() + 2 <= size.height();
    }
    return true;
}

bool TwipLayout::wholeTextFits(const QPlainTextEdit *box, const QSize &size)
{
    // Laid out as the box lays out its blocks: wrapped at the width left
    // beside the frame, the margins, the scroll bar and the caret.
    const int frame = box->frameWidth();
    const qreal margin = box->document()->documentMargin();
    const int bar = box->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn
                        ? box->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, box)
                        : 0;
    const qreal width = size.width() - 2 * frame - bar - 2 * margin - 1;
    if (width <= 0)
        return false;
    qreal height = 0;
    const QStringList blocks = box->toPlainText().split(u'\n');
    for (const QString &block : blocks) {
        QTextLayout layout(block, box->font());
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLeadingIncluded(true);
            line.setLineWidth(width);
            height += line.height();
        }
        layout.endLayout();
    }
    return height + 2 * margin <= size.height() - 2 * frame;
}

QRect TwipLayout::pixelRect(const Item &item, double scale) const
{
    QRect r(toPixels(item.twips.left(), scale), toPixels(item.twips.top(), scale),
            toPixels(item.twips.width(), scale), toPixels(item.twips.height(), scale));
    // A one-line label lower than its font grows about its middle, so the
    // text is not cut at the top or bottom.
    if (auto *label = qobject_cast<const QLabel *>(item.widget.data());
        label && !label->wordWrap() && label->pixmap().isNull()) {
        const int need = QFontMetrics(label->font()).height();
        if (r.height() < need) {
            r.translate(0, -(need - r.height()) / 2);
            r.setHeight(need);
        }
        // ...and stays inside its container, where its text can be seen.
        const int room = parentHeight(label, scale);
        if (r.bottom() >= room)
            r.moveBottom(room - 1);
        if (r.top() < 0)
            r.moveTop(0);
    }
    return r;
}

int TwipLayout::parentHeight(const QWidget *w, double scale) const
{
    const QWidget *parent = w->parentWidget();
    if (parent != m_window) {
        for (const Item &item : m_items) {
            if (item.widget == parent)
                return pixelRect(item, scale).height();
        }
    }
    return toPixels(m_client.height(), scale);
}

bool TwipLayout::allFit(double scale) const
{
    for (const Item &item : m_items) {
        if (item.widget && !captionFits(item.widget, pixelRect(item, scale).size()))
            return false;
    }
    for (const QPointer<QPlainTextEdit> &box : m_wholeText) {
        for (const Item &item : m_items) {
            if (box && item.widget == box && !wholeTextFits(box, pixelRect(item, scale).size()))
                return false;
        }
    }
    return true;
}

double TwipLayout::apply(bool fixedSize)
{
    double scale = fontScale(m_window);
    while (!allFit(scale) && scale < kMaxScale)
        scale += kScaleStep;
    m_scale = scale;

    for (const Item &item : m_items) {
        if (item.widget)
            item.widget->setGeometry(pixelRect(item, scale));
    }
    const QSize client(px(m_client.width()), px(m_client.height()));
    if (fixedSize)
        m_window->setFixedSize(client);
    else
        m_window->resize(client);
    return scale;
}

} // namespace quenrith
