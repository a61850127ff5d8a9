#pragma once
// One running copy per user and display. The first copy listens on a local
// socket named for the user and the display; a later start finds it, asks
// it to bring its window forward, and ends. A socket left behind by a copy
// that crashed answers no one, and the next start takes its name over.

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

namespace quenrith {

class RunningCopy : public QObject
{
    Q_OBJECT

public:
    enum class Claim {
        First,        // this copy listens now
        AlreadyThere, // another copy was asked to come forward
        Unavailable,  // no socket could be made here; run without the guard
    };

    // `name` as QLocalServer takes it: a full path on Unix; serverName()
    // when empty.
    explicit RunningCopy(const QString &name = QString(), QObject *parent = nullptr);
    ~RunningCopy() override;

    Claim claim();

    // The socket for this user and display: in $XDG_RUNTIME_DIR when it is
    // an absolute folder, else in the temporary folder with the user id in
    // the name; on Windows a pipe named after the user.
    static QString serverName();

    const QString &name() const { return m_name; }

signals:
    // A later start asked this copy to bring its window forward.
    void raiseRequested();

private:
    QString lockPath() const;
    bool nameIsOurs() const;
    bool askRunningCopy();
    void onNewConnection();
    void readRequest(QLocalSocket *socket);

    QString m_name;
    QLocalServer *m_server = nullptr;
};

// Brings the program's main window forward (or, before it exists, the
// splash; after it, whichever window is left).
void BringProgramForward();

} // namespace quenrith
