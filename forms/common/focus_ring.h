#pragma once
// A ring drawn inside the button that has the keyboard focus, in a colour
// that stands out from the button's face and from the window around it.
// Some looks (Fusion and GTK in their dark colours) draw the focused button
// almost as they draw the default one; with the ring the two are never
// mistaken for each other. One per window; it follows the focus. A focus
// frame to Qt, so a screen reader never finds it among the controls.

#include <QFocusFrame>
#include <QPointer>


namespace quenrith {

class FocusRing : public QFocusFrame
{
    Q_OBJECT

public:
    explicit FocusRing(QWidget *window);

    // The colour drawn: the palette's highlight, darkened or lightened
    // toward the button's text until it stands out from the button's face
    // and the window by 5.5:1.
    static QColor ringColor(const QPalette &palette);
    // How wide the ring is, in pixels at the window's scale.
    static int ringWidth(const QWidget *on);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow(QWidget *now);
    void place();

    // A widget pointer: its events still come while it is destroyed, when it
    // is no longer a button.
    QPointer<QWidget> m_button;
};

} // namespace quenrith
