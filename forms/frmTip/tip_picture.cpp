#include "tip_picture.h"

#include "artwork.h"

#include <QPainter>

namespace quenrith {

TipPicture::TipPicture(QWidget *parent) : QFrame(parent), m_book(artwork::bookIcon())
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(255, 255, 192));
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
}

} // namespace quenrith
