#pragma once
// Places controls from the designer's twip tables (1/1440 inch; 15 twips
// are one pixel at 96 dpi) and scales the whole window for the font the
// program really gets. The tables were drawn for a small 8-point dialog
// font: the scale grows with the font's height, and further until every
// caption fits its control, so nothing is clipped.

#include <QPointer>
#include <QRect>
#include <QSize>

#include <vector>

class QPlainTextEdit;
class QWidget;

namespace quenrith {

class TwipLayout
{
public:
    explicit TwipLayout(QWidget *window) : m_window(window) {}

    // Client area of the window, in twips.
    void setClientSize(int width, int height) { m_client = QSize(width, height); }
    // `w` at a twip rectangle relative to its parent (the window or a
    // container that is placed too).
    void place(QWidget *w, int left, int top, int width, int height);

    // `box`, placed too, shows its whole text without scrolling: the scale
    // grows until it does.
    void fitWholeText(QPlainTextEdit *box);

    // Computes the scale and sets every geometry and the window's size,
    // fixed unless the window has a sizing border. Returns the scale.
    double apply(bool fixedSize = true);

    double scale() const { return m_scale; }
    int px(int twips) const;

    // The scale for the font alone: its line height against the 13 pixels
    // of the font the tables were drawn for, never below 1.
    static double fontScale(const QWidget *window);

    // True when the control's caption fits inside `size` (pixels).
    static bool captionFits(const QWidget *control, const QSize &size);
    // True when the box's whole text fits inside `size` (pixels).
    static bool wholeTextFits(const QPlainTextEdit *box, const QSize &size);

private:
    struct Item {
        QPointer<QWidget> widget;
        QRect twips;
    };
    QRect pixelRect(const Item &item, double scale) const;
    bool allFit(double scale) const;
    int parentHeight(const QWidget *w, double scale) const;

    QWidget *m_window;
    QSize m_client;
    std::vector<Item> m_items;
    std::vector<QPointer<QPlainTextEdit>> m_wholeText;
    double m_scale = 1.0;
};

} // namespace quenrith
