#include "app/display_name.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>

#include <cstddef>

#ifdef Q_OS_UNIX
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#endif

#if defined(QUENRITH_HAVE_XCB)
#include <xcb/xcb.h>
#endif

namespace quenrith {

namespace {

QString fileNamePart(QString text)
{
    text.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")), QStringLiteral("_"));
    return text;
}

// A path too long, or too odd, to stand in a file name as it is.
QString pathDigest(const QString &prefix, const QByteArray &path)
{
    return prefix
           + QString::fromLatin1(QCryptographicHash::hash(path, QCryptographicHash::Sha256).toHex().left(16));
}

#ifdef Q_OS_UNIX
// A local X server listens at /tmp/.X11-unix/X<number> (and, on Linux, at
// the same name in the abstract namespace).
QString localXSocketPart(const QByteArray &path)
{
    static const QRegularExpression xSocket(QStringLiteral("/\\.X11-unix/X(\\d+)$"));
    const QRegularExpressionMatch match = xSocket.match(QString::fromLatin1(path));
    if (match.hasMatch())
        return u'_' + QString::number(match.captured(1).toUInt());
    return pathDigest(QStringLiteral("x-"), path);
}
#endif

int xConnectionSocket()
{
#if defined(QUENRITH_HAVE_XCB)
    if (auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr) {
        if (xcb_connection_t *connection = x11->connection())
            return xcb_get_file_descriptor(connection);
    }
#endif
    return -1;
}

} // namespace

QString xServerNamePart(int connectedSocket)
{
#ifdef Q_OS_UNIX
    if (connectedSocket < 0)
        return {};
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    if (::getpeername(connectedSocket, reinterpret_cast<sockaddr *>(&peer), &length) != 0)
        return {};
    if (peer.ss_family == AF_UNIX) {
        const auto *address = reinterpret_cast<const sockaddr_un *>(&peer);
        const qsizetype size = qsizetype(length) - qsizetype(offsetof(sockaddr_un, sun_path));
        if (size <= 0)
            return {};
        QByteArray path(address->sun_path, size);
        // An abstract name starts with a zero byte; a path may end with one.
        if (path.startsWith('\0'))
            path.remove(0, 1);
        else
            path.truncate(qsizetype(qstrnlen(path.constData(), size_t(path.size()))));
        return localXSocketPart(path);
    }
    char text[INET6_ADDRSTRLEN] = {};
    quint16 port = 0;
    if (peer.ss_family == AF_INET) {
        const auto *address = reinterpret_cast<const sockaddr_in *>(&peer);
        ::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text);
        port = ntohs(address->sin_port);
    } else if (peer.ss_family == AF_INET6) {
        const auto *address = reinterpret_cast<const sockaddr_in6 *>(&peer);
        ::inet_ntop(AF_INET6, &address->sin6_addr, text, sizeof text);
        port = ntohs(address->sin6_port);
    } else {
        return {};
    }
    // X servers listen on TCP at 6000 plus their number.
    const QString number = port >= 6000 ? QString::number(port - 6000) : u'p' + QString::number(port);
    return fileNamePart(QString::fromLatin1(text)) + u'_' + number;
#else
    Q_UNUSED(connectedSocket);
    return {};
#endif
}

QString xDisplayNamePart(const QString &display)
{
    // [protocol/][host]:number[.screen]
    static const QRegularExpression spelled(QStringLiteral("^(?:([^/]*)/)?(.*?):(\\d+)(?:\\.\\d+)?$"));
    const QRegularExpressionMatch match = spelled.match(display);
    if (!match.hasMatch())
        return display.isEmpty() ? QString() : pathDigest(QStringLiteral("x-"), display.toUtf8());
    const QString protocol = match.captured(1);
    const QString host = match.captured(2);
    const QString number = QString::number(match.captured(3).toUInt());
    // As xcb reads it: the "unix" protocol, or no host (or "unix") and no
    // protocol, is this machine's socket.
    if (protocol == u"unix" || (protocol.isEmpty() && (host.isEmpty() || host == u"unix")))
        return u'_' + number;
    return fileNamePart(host) + u'_' + number;
}

QString waylandDisplayNamePart()
{
    const QString display = qEnvironmentVariable("WAYLAND_DISPLAY", QStringLiteral("wayland-0"));
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!QDir::isAbsolutePath(display) && !QDir::isAbsolutePath(runtime))
        return fileNamePart(display);
    const QString path = QDir::cleanPath(QDir::isAbsolutePath(display) ? display : runtime + u'/' + display);
    const QString real = QFileInfo(path).canonicalFilePath();
    const QFileInfo socket(real.isEmpty() ? path : real);
    // In the runtime folder, as nearly always: its name says which it is.
    const QString folder = socket.absolutePath();
    if (QDir::isAbsolutePath(runtime)
        && (folder == QDir::cleanPath(runtime) || folder == QFileInfo(runtime).canonicalFilePath()))
        return fileNamePart(socket.fileName());
    return pathDigest(QStringLiteral("wayland-"), QFile::encodeName(socket.filePath()));
}

QString displayNamePart(const QString &platform)
{
    QString part;
    if (platform == u"xcb") {
        part = xServerNamePart(xConnectionSocket());
        if (part.isEmpty())
            part = xDisplayNamePart(qEnvironmentVariable("DISPLAY"));
    } else if (platform.startsWith(u"wayland")) {
        part = waylandDisplayNamePart();
    } else {
        // Off screen, or a platform with one screen of its own.
        part = fileNamePart(platform);
    }
    return part.isEmpty() ? QStringLiteral("none") : part;
}

} // namespace quenrith
