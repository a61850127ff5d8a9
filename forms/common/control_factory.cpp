#include "forms/common/control_factory.h"

#include "forms/common/arabic_font.h"

#include <QColor>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTextBoundaryFinder>
#include <QVariant>

#include <algorithm>
#include <cstdlib>

namespace quenrith {

QLabel *makeLabel(QWidget *parent, const char *name, const QString &text)
{
    auto *label = named(new QLabel(text, parent), name);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel *makeLabel(QWidget *parent, const char *name, const QString &text, const QColor &colour)
{
    QLabel *label = makeLabel(parent, name, text);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
    return label;
}

namespace {

constexpr char kFullText[] = "quenrithFullText";

} // namespace

void showFitted(QLabel *label, const QString &text)
{
    label->setProperty(kFullText, text);
    label->setToolTip(text);
    // The inherited font again, before measuring; Arabic in its own face.
    label->setFont(arabic_font::fontFor(QFont(), text));
    const int room = label->contentsRect().width() - 2 * label->margin();
    QFont font = label->font();
    const qreal points = QFontInfo(font).pointSizeF();
    // Half a point at a time, from the label's own size down.
    for (qreal size = points; size >= kMinFittedPoints; size -= 0.5) {
        font.setPointSizeF(size);
        if (QFontMetricsF(font).horizontalAdvance(text) <= room) {
            if (size < points)
                label->setFont(font);
            label->setText(text);
            return;
        }
    }
    font.setPointSizeF(qMin(points, kMinFittedPoints));
    label->setFont(font);
    // Cut on the logical text, whole characters only, so right-to-left text
    // loses its logical end (drawn at the left) on every system.
    const QFontMetricsF metrics(font);
    const QString ellipsis(u'\u2026');
    QList<qsizetype> ends;
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype at = characters.toNextBoundary(); at > 0; at = characters.toNextBoundary())
        ends << at;
    const auto fits = [&](qsizetype end) {
        return metrics.horizontalAdvance(text.first(end).trimmed() + ellipsis) <= room;
    };
    // The longest start that fits with the ellipsis after it.
    qsizetype lo = 0, hi = ends.size();
    while (lo < hi) {
        const qsizetype mid = (lo + hi) / 2;
        if (fits(ends.at(mid)))
            lo = mid + 1;
        else
            hi = mid;
    }
    label->setText((lo > 0 ? text.first(ends.at(lo - 1)).trimmed() : QString()) + ellipsis);
}

QString fullText(const QLabel *label)
{
    const QVariant full = label->property(kFullText);
    return full.isValid() ? full.toString() : label->text();
}

QPushButton *makeButton(QWidget *parent, const char *name, const QString &text)
{
    auto *button = named(new QPushButton(text, parent), name);
    button->setAutoDefault(false);
    return button;
}

namespace {

// A frame without a caption keeps the caption's room all the same: its
// border starts half a line down, as a captioned frame's does. Frames laid
// one under the other then stand apart under every style, where a border
// drawn from the very top would run into the frame above.
class CaptionlessFrame : public QGroupBox
{
public:
    using QGroupBox::QGroupBox;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QStyleOptionGroupBox option;
        initStyleOption(&option);
        option.rect.setTop(option.rect.top() + fontMetrics().height() / 2);
        QPainter painter(this);
        style()->drawComplexControl(QStyle::CC_GroupBox, &option, &painter, this);
    }
};

} // namespace

QGroupBox *makeFrame(QWidget *parent, const char *name, const QString &title)
{
    if (title.isEmpty())
        return named(new CaptionlessFrame(title, parent), name);
    return named(new QGroupBox(title, parent), name);
}

namespace {

// A frame that keeps its outline: where the style draws frames without one
// (Adwaita does), it draws its own, so that what it holds stays apart from
// what lies beside it.
class OutlinedFrame : public QGroupBox
{
public:
    using QGroupBox::QGroupBox;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QGroupBox::paintEvent(event);
        QStyleOptionGroupBox option;
        initStyleOption(&option);
        if (styleDrawsOutline(option))
            return;
        QRect frame = style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxFrame, this);
        // Below the title, never through it.
        if (!title().isEmpty())
            frame.setTop(std::max(
                frame.top(),
                style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, this).bottom()
                    + 1));
        // Between the face and the text, where a style's own outline lies.
        const QColor face = palette().color(backgroundRole());
        const QColor text = palette().color(foregroundRole());
        const auto mix = [](int a, int b) { return a + (b - a) * 3 / 10; };
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(
            QColor(mix(face.red(), text.red()), mix(face.green(), text.green()), mix(face.blue(), text.blue())));
        painter.drawRoundedRect(QRectF(frame).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    }

private:
    // Whether the style's frame, drawn alone on the face, shows at all;
    // worked out again only when the style, the size or the palette change,
    // not at every paint.
    bool styleDrawsOutline(const QStyleOptionGroupBox &option) const
    {
        const qint64 paletteKey = palette().cacheKey();
        if (m_checkedStyle != style() || m_checkedSize != size() || m_checkedPalette != paletteKey) {
            m_checkedStyle = style();
            m_checkedSize = size();
            m_checkedPalette = paletteKey;
            m_drawsOutline = frameShows(option);
        }
        return m_drawsOutline;
    }

    bool frameShows(QStyleOptionGroupBox option) const
    {
        option.subControls = QStyle::SC_GroupBoxFrame;
        option.text.clear();
        const QColor face = palette().color(backgroundRole());
        QImage image(size(), QImage::Format_RGB32);
        image.fill(face);
        {
            QPainter painter(&image);
            style()->drawComplexControl(QStyle::CC_GroupBox, &option, &painter, this);
        }
        const int faceGrey = qGray(face.rgb());
        for (int y = 0; y < image.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                if (std::abs(qGray(line[x]) - faceGrey) >= 10)
                    return true;
            }
        }
        return false;
    }

    mutable const QStyle *m_checkedStyle = nullptr;
    mutable QSize m_checkedSize;
    mutable qint64 m_checkedPalette = 0;
    mutable bool m_drawsOutline = false;
};

} // namespace

QGroupBox *makeOutlinedFrame(QWidget *parent, const char *name, const QString &title)
{
    return named(new OutlinedFrame(title, parent), name);
}

QPlainTextEdit *makeReadOnlyTextBox(QWidget *parent, const char *name, const QString &accessibleName)
{
    auto *box = named(new QPlainTextEdit(parent), name);
    box->setAccessibleName(accessibleName);
    box->setReadOnly(true);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setTabChangesFocus(true);
    return box;
}

QString boxText(const QString &text)
{
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(u'\r', u'\n');
    return shown;
}

void centreOnScreen(QWidget *window)
{
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect avail = screen->availableGeometry();
        window->move(avail.center() - QPoint(window->width() / 2, window->height() / 2));
    }
}

} // namespace quenrith
