#include "forms/common/focus_ring.h"

#include "forms/common/contrast.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPushButton>


namespace quenrith {

FocusRing::FocusRing(QWidget *window) : QFocusFrame(window)
{
    setObjectName(QStringLiteral("focusRing"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { follow(now); });
}

QColor FocusRing::ringColor(const QPalette &palette)
{
    const QColor face = palette.color(QPalette::Button);
    const QColor around = palette.color(QPalette::Window);
    const QColor text = palette.color(QPalette::ButtonText);
    const auto worst = [&](const QColor &c) { return qMin(contrast::ratio(c, face), contrast::ratio(c, around)); };
    // The highlight's own hue where it stands out enough, else moved toward
    // the button's text until it does. 5.5:1 against the palette's plain
    // face leaves 3:1 against the shaded faces styles draw, the default
    // button's tinted one too.
    constexpr double kTarget = 5.5;
    QColor ring = palette.color(QPalette::Highlight);
    for (int step = 0; step < 10 && worst(ring) < kTarget; ++step)
        ring = contrast::mix(ring, text, 0.2);
    return worst(ring) >= kTarget || worst(ring) >= worst(text) ? ring : text;
}

int FocusRing::ringWidth(const QWidget *on)
{
    return qMax(2, qRound(on->fontMetrics().height() / 7.0));
}

void FocusRing::follow(QWidget *now)
{
    auto *button = qobject_cast<QPushButton *>(now);
    if (button && button->window() == window()) {
        if (m_button != button) {
            if (m_button)
                m_button->removeEventFilter(this);
            m_button = button;
            button->installEventFilter(this);
        }
        place();
        return;
    }
    if (now && now->window() != window())
        return; // another window's focus: this one is not active anyway
    if (m_button)
        m_button->removeEventFilter(this);
    m_button = nullptr;
    hide();
}

void FocusRing::place()
{
    if (!m_button || !m_button->isVisible()) {
        hide();
        return;
    }
    setGeometry(QRect(m_button->mapTo(window(), QPoint(0, 0)), m_button->size()));
    raise();
    show();
    update();
}

bool FocusRing::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_button) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            place();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FocusRing::paintEvent(QPaintEvent *)
{
    if (!m_button)
        return;
    QPainter painter(this);
    const int width = ringWidth(this);
    // Inside the button's bevel, so it covers no neighbour.
    const int inset = 2;
    QPen pen(ringColor(m_button->palette()), width);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const qreal half = width / 2.0;
    painter.drawRect(QRectF(rect()).adjusted(inset + half, inset + half, -inset - half, -inset - half));
}

} // namespace quenrith
