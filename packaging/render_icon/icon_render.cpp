#include "packaging/render_icon/icon_render.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QSvgRenderer>
#include <QtEndian>

namespace quenrith::icons {

namespace {

constexpr int kHeaderSize = 6;
constexpr int kEntrySize = 16;
constexpr int kMaxSide = 256;

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// Qt's ico writer stores one image per file; its single directory entry and
// picture data are taken out so several can share one directory.
struct IcoPart {
    QByteArray entry; // 16 bytes, offset still to be set
    QByteArray data;
};

bool encodeOne(const QImage &image, IcoPart *part, QString *error)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "ico");
    if (!writer.write(image)) {
        setError(error, QStringLiteral("cannot encode a %1x%2 image as ico: %3")
                            .arg(image.width())
                            .arg(image.height())
                            .arg(writer.errorString()));
        return false;
    }
    const QByteArray bytes = buffer.data();
    const auto *raw = reinterpret_cast<const uchar *>(bytes.constData());
    if (bytes.size() < kHeaderSize + kEntrySize || qFromLittleEndian<quint16>(raw + 4) != 1) {
        setError(error, QStringLiteral("the ico writer wrote an unexpected file"));
        return false;
    }
    const quint32 length = qFromLittleEndian<quint32>(raw + kHeaderSize + 8);
    const quint32 offset = qFromLittleEndian<quint32>(raw + kHeaderSize + 12);
    if (offset > quint32(bytes.size()) || length > quint32(bytes.size()) - offset) {
        setError(error, QStringLiteral("the ico writer wrote an unexpected file"));
        return false;
    }
    part->entry = bytes.mid(kHeaderSize, kEntrySize);
    part->data = bytes.mid(offset, length);
    return true;
}

} // namespace

QImage renderSvg(const QString &svgPath, int size, QString *error)
{
    return renderSvg(svgPath, QSize(size, size), error);
}

QImage renderSvg(const QString &svgPath, const QSize &size, QString *error)
{
    if (size.width() <= 0 || size.height() <= 0) {
        setError(error, QStringLiteral("size %1x%2 is not positive").arg(size.width()).arg(size.height()));
        return {};
    }
    if (!QFileInfo(svgPath).isFile()) {
        setError(error, QStringLiteral("%1: no such file").arg(svgPath));
        return {};
    }
    QSvgRenderer renderer(svgPath);
    if (!renderer.isValid()) {
        setError(error, QStringLiteral("%1: not a valid SVG drawing").arg(svgPath));
        return {};
    }
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    painter.end();
    return image;
}

bool writeIco(QIODevice *out, const QList<QImage> &images, QString *error)
{
    if (images.isEmpty() || images.size() > 0xffff) {
        setError(error, QStringLiteral("an ico file holds 1 to 65535 images, not %1").arg(images.size()));
        return false;
    }
    QList<IcoPart> parts;
    for (const QImage &image : images) {
        if (image.isNull() || image.width() > kMaxSide || image.height() > kMaxSide) {
            setError(error, QStringLiteral("an ico image is 1 to %1 pixels a side, not %2x%3")
                                .arg(kMaxSide)
                                .arg(image.width())
                                .arg(image.height()));
            return false;
        }
        IcoPart part;
        if (!encodeOne(image, &part, error))
            return false;
        parts.append(part);
    }

    QByteArray file(kHeaderSize, '\0');
    auto *header = reinterpret_cast<uchar *>(file.data());
    qToLittleEndian<quint16>(1, header + 2); // type: icon
    qToLittleEndian<quint16>(quint16(parts.size()), header + 4);
    quint32 offset = quint32(kHeaderSize + kEntrySize * parts.size());
    for (IcoPart &part : parts) {
        qToLittleEndian<quint32>(offset, reinterpret_cast<uchar *>(part.entry.data()) + 12);
        file += part.entry;
        offset += quint32(part.data.size());
    }
    for (const IcoPart &part : parts)
        file += part.data;

    if (out->write(file) != file.size()) {
        setError(error, QStringLiteral("cannot write the ico file: %1").arg(out->errorString()));
        return false;
    }
    return true;
}

} // namespace quenrith::icons
