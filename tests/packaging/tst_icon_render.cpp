// The build-time icon tool: SVG drawn at a size, and several pictures put
// into one .ico that Windows (and Qt) read back size by size.

#include "packaging/render_icon/icon_render.h"
#include "tests/common/isolated_env.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QtEndian>
#include <QtTest/QTest>

#include <memory>

using namespace quenrith::icons;

namespace {

// A picture whose every pixel differs from its neighbours, alpha included,
// so a swapped row, a lost channel or a dropped alpha shows.
QImage pattern(const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32);
    // Every pixel with (x + 3y) a multiple of 5 is fully transparent; all others get an odd alpha,
    // so never 0. For example, (0,0) gets alpha 0 and (1,0) gets 11, so both the zero and the
    // partial alpha cases occur in each picture.
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y,
                           qRgba((x * 37 + y) % 256, (y * 53 + 7) % 256, (x * y) % 256,
                                 (x + 3 * y) % 5 == 0 ? 0 : ((x * 11 + y * 5) % 256) | 1));
    return image;
}

// Premultiplying sets the colour of alpha-0 pixels to zero, so comparing in this form ignores
// colour values that no one can see, which the pattern's transparent pixels carry.
QImage premultiplied(const QImage &image)
{
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// No bounds check: callers must hold at + 2 <= size. icoHoldsEverySize checks the directory's
// length before any read.
quint16 word(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

quint32 dword(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

} // namespace

// QtTest calls init and cleanup around every test function and data row, so each row gets its own
// IsolatedEnv. The SVG tests use it for their file paths.
class TestIconRender : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_env = std::make_unique<IsolatedEnv>(); }
    void cleanup() { m_env.reset(); }

    void icoHoldsEverySize_data();
    void icoHoldsEverySize();
    void icoRefuses_data();
    void icoRefuses();
    void svgDrawnToSize_data();
    void svgDrawnToSize();
    void svgFailures_data();
    void svgFailures();

private:
    std::unique_ptr<IsolatedEnv> m_env;
};

void TestIconRender::icoHoldsEverySize_data()
{
    // clang-format off
    QTest::addColumn<QList<QSize>>("sizes");
    QTest::newRow("one") << QList<QSize>{{16, 16}};
    QTest::newRow("theme sizes") << QList<QSize>{{16, 16},  {22, 22}, {24, 24},   {32, 32},
                                                 {48, 48},  {64, 64}, {128, 128}, {256, 256}};
    // Entries must keep the caller's order, not be sorted by size.
    QTest::newRow("largest first") << QList<QSize>{{256, 256}, {48, 48}, {16, 16}};
    // 1 and 255 are the smallest and largest sizes a directory byte holds as they are; 17 is odd.
    QTest::newRow("smallest and odd") << QList<QSize>{{1, 1}, {255, 255}, {17, 17}};
    // Width and height are stored in separate bytes, so a swap shows here.
    QTest::newRow("not square") << QList<QSize>{{32, 16}, {16, 40}};
    // clang-format on
}

void TestIconRender::icoHoldsEverySize()
{
    QFETCH(QList<QSize>, sizes);
    QList<QImage> images;
    for (const QSize &size : sizes)
        images.append(pattern(size));

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QString error;
    QVERIFY2(writeIco(&buffer, images, &error), qPrintable(error));
    const QByteArray ico = buffer.data();

    // The directory as Windows reads it: type 1, one entry per picture,
    // 0 standing for 256, pictures packed one after another to the end.
    QVERIFY(ico.size() >= 6 + 16 * sizes.size());
    QCOMPARE(word(ico, 0), quint16(0));
    QCOMPARE(word(ico, 2), quint16(1));
    QCOMPARE(word(ico, 4), quint16(sizes.size()));
    // Pictures start right after the 6-byte header and the 16-byte entries. With three sizes the
    // first offset is 6 + 48 = 54, and each next one adds the previous entry's byte count.
    quint32 expectedOffset = quint32(6 + 16 * sizes.size());
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        const qsizetype entry = 6 + 16 * i;
        // 256 % 256 is 0, the directory's way of writing 256; every other allowed size is its own
        // value.
        QCOMPARE(quint8(ico.at(entry)), quint8(sizes.at(i).width() % 256));
        QCOMPARE(quint8(ico.at(entry + 1)), quint8(sizes.at(i).height() % 256));
        QCOMPARE(word(ico, entry + 4), quint16(1));  // planes
        QCOMPARE(word(ico, entry + 6), quint16(32)); // bits per pixel
        QCOMPARE(dword(ico, entry + 12), expectedOffset);
        expectedOffset += dword(ico, entry + 8);
    }
    // The last picture must end exactly at the end of the file, with no gap or trailing bytes.
    QCOMPARE(expectedOffset, quint32(ico.size()));

    // Every picture comes back whole, in order.
    QBuffer in;
    in.setData(ico);
    in.open(QIODevice::ReadOnly);
    // The format is named explicitly so the reader decodes the buffer as an icon.
    QImageReader reader(&in, "ico");
    QCOMPARE(reader.imageCount(), int(sizes.size()));
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        QVERIFY(reader.jumpToImage(int(i)));
        const QImage back = reader.read();
        QVERIFY2(!back.isNull(), qPrintable(reader.errorString()));
        QCOMPARE(back.size(), sizes.at(i));
        QCOMPARE(premultiplied(back), premultiplied(images.at(i)));
    }
}

void TestIconRender::icoRefuses_data()
{
    QTest::addColumn<QList<QImage>>("images");
    QTest::newRow("no pictures") << QList<QImage>{};
    // 257 is one past the largest size the directory can state. An earlier valid picture does not
    // save the list.
    QTest::newRow("too wide") << QList<QImage>{pattern({16, 16}), pattern({257, 16})};
    QTest::newRow("too tall") << QList<QImage>{pattern({16, 257})};
    QTest::newRow("null picture") << QList<QImage>{pattern({16, 16}), QImage()};
}

void TestIconRender::icoRefuses()
{
    QFETCH(QList<QImage>, images);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QString error;
    QVERIFY(!writeIco(&buffer, images, &error));
    QVERIFY(!error.isEmpty());
    // A refused list leaves the device untouched; nothing is partly written.
    QCOMPARE(buffer.size(), qint64(0));
}

void TestIconRender::svgDrawnToSize_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("16") << 16;
    QTest::newRow("22") << 22;
    QTest::newRow("256") << 256;
}

void TestIconRender::svgDrawnToSize()
{
    QFETCH(int, size);
    // Left half solid red, right half empty, whatever the drawing's own size.
    const QString svg = m_env->path(QStringLiteral("half.svg"));
    QFile file(svg);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The drawing's own size is 10×10 with red over x 0–5, so at any even output size the split
    // falls exactly at size / 2. At 22, column 10 is red and column 11 is clear.
    file.write(R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10" viewBox="0 0 10 10">)"
               R"(<rect x="0" y="0" width="5" height="10" fill="#ff0000"/></svg>)");
    file.close();

    QString error;
    const QImage image = renderSvg(svg, size, &error);
    QVERIFY2(!image.isNull(), qPrintable(error));
    QCOMPARE(image.size(), QSize(size, size));
    for (const int y : {0, size / 2, size - 1}) {
        QCOMPARE(image.pixel(0, y), qRgba(255, 0, 0, 255));
        QCOMPARE(image.pixel(size / 2 - 1, y), qRgba(255, 0, 0, 255));
        QCOMPARE(qAlpha(image.pixel(size / 2, y)), 0);
        QCOMPARE(qAlpha(image.pixel(size - 1, y)), 0);
    }
}

void TestIconRender::svgFailures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("size");
    const QByteArray fine = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 4 4"/>)";
    // Empty content means no file is written, so the path stays absent.
    QTest::newRow("missing file") << QStringLiteral("missing.svg") << QByteArray() << 16;
    QTest::newRow("not a drawing") << QStringLiteral("text.svg") << QByteArray("hello\n") << 16;
    // Zero and negative sizes must fail even for a drawing that parses.
    QTest::newRow("no size") << QStringLiteral("fine.svg") << fine << 0;
    QTest::newRow("negative size") << QStringLiteral("fine.svg") << fine << -16;
}

void TestIconRender::svgFailures()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(int, size);
    const QString path = m_env->path(name);
    if (!content.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QString error;
    // Each failure must give a null image together with a non-empty error message.
    QVERIFY(renderSvg(path, size, &error).isNull());
    QVERIFY(!error.isEmpty());
}

QTEST_GUILESS_MAIN(TestIconRender)
#include "tst_icon_render.moc"
