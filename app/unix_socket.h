#pragma once
// The running copy's socket on Unix, at the level of the system: the folder
// it lies in must be the user's alone, the peer must be this user, and the
// name is taken over under a lock.

#include <QString>

#include <sys/stat.h>
#include <sys/un.h>

namespace quenrith::unix_socket {

QString errorText(int error);

// A folder only this user can use: theirs, a folder itself (not a link to
// one), and closed to everyone else. Otherwise `why` says what it is.
bool isPrivateFolder(const QString &path, QString *why);

// The user at the other end of a connected local socket.
bool peerIsThisUser(int fd);

bool sameFile(const struct stat &st, quint64 device, quint64 inode);

// False when `path` is too long for a socket's address.
bool socketAddress(const QByteArray &path, sockaddr_un *address);

enum class Reach {
    Connected, // `fd` is connected to it
    Nobody,    // no socket there, or no one listens at it any more
    Full,      // a copy listens but lets no one in now (stopped, swamped)
    Failed,    // `error` says why
};

// Connects to the socket at `path` without waiting.
Reach reach(const QByteArray &path, int *fd, int *error);

// A lock on a file beside the socket, held until it goes out of scope;
// the system lets it go if the program dies holding it.
class NameLock
{
public:
    NameLock(const QString &path, int waitMs);
    ~NameLock();
    NameLock(const NameLock &) = delete;
    NameLock &operator=(const NameLock &) = delete;
    bool held() const { return m_held; }
    QString error() const { return errorText(m_error); }

private:
    int m_fd = -1;
    int m_error = 0;
    bool m_held = false;
};

} // namespace quenrith::unix_socket
