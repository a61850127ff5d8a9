#include "forms/frmTip/tip_picture.h"

#include "forms/common/accessibility.h"
#include "forms/common/artwork.h"

#include <QPainter>

namespace quenrith {

TipPicture::TipPicture(QWidget *parent) : QFrame(parent), m_book(artwork::bookIcon())
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setFocusPolicy(Qt::StrongFocus);
    accessibility::describeAsPicture(this);
    setAutoFillBackground(true);
    // The light yellow is fixed, so the text on it (the title label) is
    // fixed too: the desktop's text colour may be pale.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(255, 255, 192));
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
}

void TipPicture::setIconSize(int pixels)
{
    m_iconSize = pixels;
    update();
}

void TipPicture::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter p(this);
    const QRect inside = contentsRect();
    m_book.paint(&p, QRect(inside.topLeft(), QSize(m_iconSize, m_iconSize)));
    if (hasFocus()) {
        // It holds the focus when the window opens: a dotted frame shows
        // where it is, whatever the style draws.
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        p.drawRect(inside.adjusted(1, 1, -2, -2));
    }
}

} // namespace quenrith
