#include "artwork.h"

#include <QPainter>

#ifdef QUENRITH_DRAWN_ARTWORK
#include <QDir>
#include <QImage>

namespace quenrith::artwork {

namespace {

// Without Qt's SVG support the build has drawn every picture already: the
// icons at the usual sizes ("icon_a-48.png") and the banner at several
// screen scales ("splash-150.png").
const QString kDrawn = QStringLiteral(":/quenrith/drawn/");

QIcon drawnIcon(const QString &name)
{
    QIcon icon;
    const QStringList files = QDir(kDrawn).entryList({name + QStringLiteral("-*.png")});
    for (const QString &file : files)
        icon.addFile(kDrawn + file);
    return icon;
}

} // namespace

QIcon programIcon() { return drawnIcon(QStringLiteral("icon_a")); }
QIcon bookIcon() { return drawnIcon(QStringLiteral("icon_b")); }
QIcon helpIcon() { return drawnIcon(QStringLiteral("icon_c")); }

QPixmap splashBanner(const QSize &size, qreal devicePixelRatio)
{
    // The smallest drawing at least as large as the banner on this screen,
    // made smaller smoothly; the largest when none is.
    const QSize wanted = size * devicePixelRatio;
    QImage best;
    for (const int percent : {100, 150, 200, 300}) {
        best = QImage(kDrawn + QStringLiteral("splash-%1.png").arg(percent));
        if (best.width() >= wanted.width() && best.height() >= wanted.height())
            break;
    }
    QPixmap pm(wanted);
    pm.setDevicePixelRatio(devicePixelRatio);
    pm.fill(QColor(0xcf, 0xe6, 0xf8));
    QPainter p(&pm);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(QPointF(0, 0), QSizeF(size)), best);
    return pm;
}

} // namespace quenrith::artwork

#else
#include <QSvgRenderer>

namespace quenrith::artwork {

namespace {

QPixmap renderSvg(const QString &path, const QSize &pixels)
{
    QSvgRenderer renderer(path);
    QPixmap pm(pixels);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    renderer.render(&p);
    return pm;
}

// Qt's SVG icon engine draws each size when it is asked for. Without that
// plugin, the drawing is rendered at the usual icon sizes instead, so
// whatever size a window or the desktop asks for comes from a sharp picture.
QIcon svgIcon(const QString &path)
{
    QIcon drawn(path);
    if (!drawn.pixmap(QSize(16, 16)).isNull())
        return drawn;
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(renderSvg(path, QSize(size, size)));
    return icon;
}

} // namespace

QIcon programIcon() { return svgIcon(QStringLiteral(":/quenrith/icon_a.svg")); }
QIcon bookIcon() { return svgIcon(QStringLiteral(":/quenrith/icon_b.svg")); }
QIcon helpIcon() { return svgIcon(QStringLiteral(":/quenrith/icon_c.svg")); }

QPixmap splashBanner(const QSize &size, qreal devicePixelRatio)
{
    QSvgRenderer renderer(QStringLiteral(":/quenrith/splash.svg"));
    QPixmap pm(size * devicePixelRatio);
    pm.setDevicePixelRatio(devicePixelRatio);
    pm.fill(QColor(0xcf, 0xe6, 0xf8));
    QPainter p(&pm);
    renderer.render(&p, QRectF(QPointF(0, 0), QSizeF(size)));
    return pm;
}

} // namespace quenrith::artwork

#endif
