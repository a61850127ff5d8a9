#include "forms/common/artwork.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleOption>
#include <QThreadPool>

#ifdef QUENRITH_HAVE_SVG
#include <QSvgRenderer>
#else
#include <QDir>
#include <QMap>
#endif

namespace quenrith::artwork {

namespace {

// The build draws every icon as PNG at the usual icon sizes
// ("icon_a-48.png"); without Qt's SVG support it draws the banner too, at
// several screen scales ("splash-150.png").
const QString kDrawn = QStringLiteral(":/quenrith/drawn/");

QImage readPng(const QString &path)
{
    // Told the format, the reader goes straight to the PNG decoder; left to
    // guess, it first loads and asks every image plugin there is.
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

// A picture at one size: the PNG the build drew at that size, so showing a
// window costs a small read rather than drawing the SVG at every size the
// window system wants. Other sizes are drawn from the SVG, or, without SVG
// support, made smaller from the nearest larger drawing.
QImage drawnAt(const QString &name, int side)
{
    const QString png = kDrawn + name + u'-' + QString::number(side) + QStringLiteral(".png");
    if (QFile::exists(png)) {
        const QImage image = readPng(png);
        if (!image.isNull())
            return image;
    }
#ifdef QUENRITH_HAVE_SVG
    QSvgRenderer renderer(QStringLiteral(":/quenrith/") + name + QStringLiteral(".svg"));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        renderer.render(&p);
    }
    return image;
#else
    QMap<int, QString> drawn; // by side
    const QString prefix = name + u'-';
    const QStringList files = QDir(kDrawn).entryList({prefix + QStringLiteral("*.png")});
    for (const QString &file : files)
        drawn.insert(file.mid(prefix.size()).chopped(4).toInt(), file);
    if (drawn.isEmpty())
        return {};
    const auto larger = drawn.lowerBound(side);
    const QString &file = larger != drawn.end() ? larger.value() : drawn.last();
    return readPng(kDrawn + file).scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
#endif
}

class ArtworkIconEngine final : public QIconEngine
{
public:
    explicit ArtworkIconEngine(const QString &name) : m_name(name) {}

    QIconEngine *clone() const override { return new ArtworkIconEngine(m_name); }
    QString key() const override { return QStringLiteral("quenrith-artwork"); }

    // Every picture is square and can be had at any size.
    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const int side = qMin(size.width(), size.height());
        return QSize(side, side);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) override
    {
        const int side = qMin(size.width(), size.height());
        if (side <= 0)
            return {};
        const QString cacheKey = QStringLiteral("quenrith-artwork/%1/%2/%3").arg(m_name).arg(side).arg(int(mode));
        QPixmap pm;
        if (QPixmapCache::find(cacheKey, &pm))
            return pm;
        pm = QPixmap::fromImage(drawnAt(m_name, side));
        if (mode != QIcon::Normal && !pm.isNull()) {
            // Greyed (or tinted) the way the style does it for any icon.
            QStyleOption option;
            option.palette = QGuiApplication::palette();
            pm = QApplication::style()->generatedIconPixmap(mode, pm, &option);
        }
        QPixmapCache::insert(cacheKey, pm);
        return pm;
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        // As many pixels as the device has, so a high-density screen gets
        // a sharp picture.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        painter->drawPixmap(rect, pixmap(rect.size() * ratio, mode, state));
    }

private:
    const QString m_name;
};

QIcon artworkIcon(const QString &name)
{
    return QIcon(new ArtworkIconEngine(name));
}

} // namespace

QIcon programIcon()
{
    return artworkIcon(QStringLiteral("icon_a"));
}
QIcon bookIcon()
{
    return artworkIcon(QStringLiteral("icon_b"));
}
QIcon helpIcon()
{
    return artworkIcon(QStringLiteral("icon_c"));
}

#ifdef QUENRITH_HAVE_SVG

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

#else

QPixmap splashBanner(const QSize &size, qreal devicePixelRatio)
{
    // The smallest drawing at least as large as the banner on this screen,
    // made smaller smoothly; the largest when none is.
    const QSize wanted = size * devicePixelRatio;
    QImage best;
    for (const int percent : {100, 150, 200, 300}) {
        best = readPng(kDrawn + QStringLiteral("splash-%1.png").arg(percent));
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

#endif

void loadImagePluginsAside()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    // Asked for a named format with format detection on, the reader loads
    // every plugin to learn whether one claims it. Plugins are loaded under
    // Qt's own lock, and the global pool is waited for before the program
    // ends.
    QThreadPool::globalInstance()->start([] {
        QBuffer nothing;
        nothing.open(QIODevice::ReadOnly);
        QImageReader(&nothing, "png").canRead();
    });
}

} // namespace quenrith::artwork
