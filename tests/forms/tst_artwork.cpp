// The program's icons as windows and the desktop get them: the picture at
// every size is the drawing itself (sizes the build drew and sizes it did
// not), greyed when disabled, and painted with as many pixels as the
// screen has.

#include "forms/common/artwork.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QtTest/QTest>

#ifdef QUENRITH_HAVE_ICON_RENDER
#include "packaging/render_icon/icon_render.h"
#endif

#include <cstdlib>

using namespace quenrith;

namespace {

// Each icon by the name of its drawing.
QIcon iconDrawnAs(const QString &file)
{
    if (file == QLatin1String("icon_a"))
        return artwork::programIcon();
    if (file == QLatin1String("icon_b"))
        return artwork::bookIcon();
    return artwork::helpIcon();
}

// The picture as it should look at `side` pixels: the SVG drawn afresh
// where this build can draw it; otherwise the build's drawing at that size,
// or the nearest larger one made smaller.
QImage expected(const QString &file, int side)
{
#ifdef QUENRITH_HAVE_ICON_RENDER
    return icons::renderSvg(QStringLiteral(QUENRITH_RESOURCE_DIR "/") + file + QStringLiteral(".svg"), side,
                            nullptr);
#else
    int drawn = 256;
    for (const int usual : {128, 64, 48, 32, 24, 22, 16})
        if (usual >= side)
            drawn = usual;
    return QImage(QStringLiteral(":/quenrith/drawn/%1-%2.png").arg(file).arg(drawn))
        .scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
#endif
}

// The largest difference in any channel of any pixel, premultiplied, so
// the colour left in a wholly transparent pixel counts for nothing.
int difference(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int most = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            for (const int delta :
                 {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q), qAlpha(p) - qAlpha(q)})
                most = std::max(most, std::abs(delta));
        }
    }
    return most;
}

// Mean saturation of the pixels that are mostly opaque.
double saturation(const QImage &image)
{
    double sum = 0;
    int n = 0;
    for (int row = 0; row < image.height(); ++row)
        for (int col = 0; col < image.width(); ++col)
            if (const QColor c = image.pixelColor(col, row); c.alpha() > 200) {
                sum += c.hsvSaturationF();
                ++n;
            }
    return n ? sum / n : 0;
}

} // namespace

class TestArtwork : public QObject
{
    Q_OBJECT

private slots:
    void everySize_data();
    void everySize();
    void disabledIsGreyed();
    void paintsAtTheScreensDensity_data();
    void paintsAtTheScreensDensity();
};

void TestArtwork::everySize_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("side");
    // The window system asks 16, 32, 64 and 128 of a window's icon; the
    // picture box asks 32 at the usual density.
    for (const int side : {16, 32, 64, 128, 256})
        QTest::addRow("program, drawn at %d", side) << "icon_a" << side;
    QTest::newRow("book, drawn at 32") << "icon_b" << 32;
    QTest::newRow("help, drawn at 16") << "icon_c" << 16;
    QTest::newRow("program at 40, not drawn") << "icon_a" << 40;
    QTest::newRow("book at 100, not drawn") << "icon_b" << 100;
    QTest::newRow("help at 20, not drawn") << "icon_c" << 20;
    QTest::newRow("program at 12, below every drawing") << "icon_a" << 12;
    QTest::newRow("program at 300, above every drawing") << "icon_a" << 300;
}

void TestArtwork::everySize()
{
    QFETCH(QString, file);
    QFETCH(int, side);
    const QIcon icon = iconDrawnAs(file);
    QVERIFY(!icon.isNull());
    const QPixmap pm = icon.pixmap(QSize(side, side));
    QCOMPARE(pm.size(), QSize(side, side));
    // The same drawing, up to the rounding of a stored PNG.
    const int d = difference(pm.toImage(), expected(file, side));
    QVERIFY2(d <= 2, qPrintable(QStringLiteral("differs by %1").arg(d)));
    // Asked again, the same picture (from the cache, keyed by size).
    QCOMPARE(icon.pixmap(QSize(side, side)).toImage(), pm.toImage());
}

void TestArtwork::disabledIsGreyed()
{
    const QIcon icon = artwork::programIcon();
    const QImage normal = icon.pixmap(QSize(32, 32)).toImage();
    const QImage disabled = icon.pixmap(QSize(32, 32), QIcon::Disabled).toImage();
    QCOMPARE(disabled.size(), normal.size());
    QVERIFY(saturation(normal) > 0.3); // a yellow bulb
    QVERIFY2(saturation(disabled) < saturation(normal) / 2,
             qPrintable(QStringLiteral("%1 against %2").arg(saturation(disabled)).arg(saturation(normal))));
    // The normal picture is still the normal one after the greyed was made.
    QCOMPARE(icon.pixmap(QSize(32, 32)).toImage(), normal);
}

void TestArtwork::paintsAtTheScreensDensity_data()
{
    QTest::addColumn<double>("ratio");
    QTest::newRow("usual screen") << 1.0;
    QTest::newRow("150%") << 1.5;
    QTest::newRow("200%") << 2.0;
}

void TestArtwork::paintsAtTheScreensDensity()
{
    QFETCH(double, ratio);
    const QIcon icon = artwork::bookIcon();
    const int pixels = qRound(32 * ratio);
    QImage canvas(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    canvas.setDevicePixelRatio(ratio);
    {
        QPainter p(&canvas);
        icon.paint(&p, QRect(0, 0, 32, 32));
    }
    canvas.setDevicePixelRatio(1.0);
    // Every device pixel drawn from the picture at that many pixels, not a
    // 32-pixel picture made larger.
    const int d = difference(canvas, icon.pixmap(QSize(pixels, pixels)).toImage());
    QVERIFY2(d <= 2, qPrintable(QStringLiteral("differs by %1").arg(d)));
}

QTEST_MAIN(TestArtwork)
#include "tst_artwork.moc"
