#pragma once
// One running copy per user and display. The first copy listens on a local
// socket in a folder only its user can enter; a later start finds it, asks
// it to bring its window forward (and to show a collection named on its
// command line), waits for the answer, and ends. The copy takes requests in
// a thread of its own and says at once that it has one, so a copy busy
// reading a large collection is waited for; one that says nothing within
// about a second (stopped, hung) keeps its name, and the start opens its own
// window. Only a name no one listens on any more (a copy that crashed) is
// taken over. Anything the copy did not make itself is left alone: the
// program then runs without the guard and says why.

#include <QObject>
#include <QString>

#include <memory>

class QElapsedTimer;
class QLocalSocket;
class QThread;

namespace quenrith {

class RunningCopy : public QObject
{
    Q_OBJECT

public:
    enum class Claim {
        First,        // this copy listens now
        AlreadyThere, // the running copy came forward and said so
        Refused,      // the running copy cannot do what was asked; problem() says so
        Unavailable,  // no guard here; problem() says why, when it is worth saying
    };

    // What a later start asks of the running copy.
    struct Request {
        QString collection; // an absolute path, or empty
    };

    // `name`: the socket's full path on Unix, a pipe's name on Windows, as
    // serverName() gives it; when that is empty, `problem` says why.
    explicit RunningCopy(const QString &name, const QString &problem = QString(), QObject *parent = nullptr);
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
    static QString serverName(const QString &applicationName, QString *problem = nullptr);
    // The display part of the name, for the platform Qt opened ("xcb",
    // "wayland", ...): see display_name.h.
    static QString displayPart(const QString &platform);

    // How long a later start waits for the running copy to say it is there.
    static constexpr int kAnswerMs = 1000;
    // How long it then waits for the copy to show its window: it may be
    // reading a large collection.
    static constexpr int kBusyMs = 120 * 1000;
    // How long a copy that is closing may take to end.
    static constexpr int kEndingMs = 10 * 1000;
    // In place of kBusyMs (tests).
    void setBusyWait(int ms) { m_busyMs = ms; }

signals:
    // A later start asked this copy to bring its window forward.
    void raiseRequested();
    // A later start named a collection on its command line.
    void collectionRequested(const QString &path);

private:
    class Listener;
    enum class Reply { Shown, Refused, Ending, Closed, Silent, Busy };

    Reply ask(QLocalSocket &socket, const Request &request);
    // What a reply means for this start; nothing when it is to ask again.
    bool settle(Reply reply, const QElapsedTimer &since, Claim *claim);
#ifdef Q_OS_UNIX
    // Listens at the name unless a copy does now; nothing when it does.
    bool takeName(Claim *claim);
#endif
    bool listenHere();
    void takeRequest(quint64 id, const QString &collection);
    void answer(quint64 id, const QByteArray &line);
    void stopListening();

    QString m_name;
    QString m_problem;
    int m_busyMs = kBusyMs;
    QThread *m_thread = nullptr;
    Listener *m_listener = nullptr;
#ifdef Q_OS_UNIX
    // The socket file this copy made, so it removes only that one.
    quint64 m_device = 0;
    quint64 m_inode = 0;
#else
    // Which copy runs first is settled by a mutex of the user's session; the
    // pipe only carries the request.
    void *m_mutex = nullptr;
#endif
};

} // namespace quenrith
