#pragma once
// One running copy per user and display. The first copy listens on a local
// socket in a folder only its user can enter; a later start finds it, asks
// it to bring its window forward (and to show a collection named on its
// command line), waits about a second for the answer, and ends. A socket
// left behind by a copy that crashed answers no one, and the next start
// takes its name over. Anything the copy did not make itself is left alone:
// the program then runs without the guard and says why.

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLocalSocket;
class QSocketNotifier;

namespace quenrith {

class RunningCopy : public QObject
{
    Q_OBJECT

public:
    enum class Claim {
        First,        // this copy listens now
        AlreadyThere, // the running copy came forward and said so
        Unavailable,  // no guard here; problem() says why, when it is worth saying
    };

    // What a later start asks of the running copy.
    struct Request {
        QString collection; // an absolute path, or empty
    };

    // `name`: the socket's full path on Unix, a pipe's name on Windows;
    // serverName() when empty.
    explicit RunningCopy(const QString &name = QString(), QObject *parent = nullptr);
    ~RunningCopy() override;

    Claim claim(const Request &request = Request());
    // Why the guard is not kept, for the error output; empty when there is
    // nothing to say.
    const QString &problem() const { return m_problem; }
    const QString &name() const { return m_name; }

    // The socket for this user and the display the program shows its windows
    // on: in $XDG_RUNTIME_DIR when that is a private folder of the user's,
    // else in a private folder of the user's in the temporary folder, made
    // when missing. Empty, with `problem` set, when that folder is not
    // private. On Windows a pipe named after the user and the session.
    static QString serverName(QString *problem = nullptr);
    // The display part of the name: for the platform Qt opened ("xcb",
    // "wayland", ...), the display it was given, else its environment's.
    static QString displayPart(const QString &platform, const QString &displayArgument = QString());
    // A display named with -display on the command line (Qt's xcb takes it
    // in place of $DISPLAY).
    static void setDisplayArgument(const QString &display);

    // How long a later start waits for the running copy's answer.
    static constexpr int kAnswerMs = 1000;

signals:
    // A later start asked this copy to bring its window forward.
    void raiseRequested();
    // A later start named a collection on its command line.
    void collectionRequested(const QString &path);

private:
    Claim ask(const Request &request);
    bool listenHere();
    void acceptConnections();
    void readRequest(QLocalSocket *socket);
    static void answer(QLocalSocket *socket, const QByteArray &line);
    void stopListening();

    QString m_name;
    QString m_problem;
#ifdef Q_OS_UNIX
    int m_listenFd = -1;
    QSocketNotifier *m_notifier = nullptr;
    // The socket file this copy made, so it removes only that one.
    quint64 m_device = 0;
    quint64 m_inode = 0;
#else
    // Which copy runs first is settled by a mutex of the user's session; the
    // pipe only carries the request.
    void *m_mutex = nullptr;
    QLocalServer *m_server = nullptr;
#endif
};

// Brings the program's main window forward (or, before it exists, the
// splash); with neither (only the help left, say), opens the main window.
void BringProgramForward();
// Shows the collection a later start named, then brings the main window
// forward; before the main window is loaded, the collection is the one it
// will read.
void ShowCollectionFromLaterStart(const QString &path);

} // namespace quenrith
