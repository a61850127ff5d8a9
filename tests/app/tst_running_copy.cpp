// One running copy per user and display: the first start listens in a folder
// only its user can enter, a second start asks it to come forward (with a
// collection) and waits for its answer, a name left behind by a copy that
// died is taken over, and nothing anyone else made is used or removed.

#include "program_lifetime.h"
#include "running_copy.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace quenrith;
using Claim = RunningCopy::Claim;

Q_DECLARE_METATYPE(RunningCopy::Claim)

namespace {

#ifdef Q_OS_UNIX
constexpr uid_t kNobody = 65534;

// A bound socket at `path`; listening when `listening`, else as a copy that
// crashed leaves it (closed, never unlinked). Returns the descriptor of a
// listening one, 0 for a dead one, -1 on failure.
int makeSocket(const QString &path, bool listening)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    if (size_t(name.size()) >= sizeof addr.sun_path) {
        ::close(fd);
        return -1;
    }
    std::memcpy(addr.sun_path, name.constData(), size_t(name.size()));
    if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    if (!listening) {
        ::close(fd);
        return 0;
    }
    ::listen(fd, 4);
    return fd;
}

// Sets an environment variable for the life of the object.
class EnvSetting
{
public:
    EnvSetting(const char *name, const QByteArray &value) : m_name(name), m_old(qgetenv(name)), m_had(qEnvironmentVariableIsSet(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~EnvSetting()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    QByteArray m_old;
    bool m_had;
};
#endif

// The running copy, in a thread of its own as it would be in a process of
// its own: a later start waits for its answer. What it is asked is counted
// here, in the test's thread.
class FirstCopy : public QObject
{
public:
    explicit FirstCopy(const QString &name)
    {
        m_copy = new RunningCopy(name);
        m_copy->moveToThread(&m_thread);
        m_home.moveToThread(&m_thread);
        connect(m_copy, &RunningCopy::raiseRequested, this, [this] { ++raised; });
        connect(m_copy, &RunningCopy::collectionRequested, this, [this](const QString &path) { collections << path; });
        m_thread.start();
    }
    ~FirstCopy() override
    {
        QMetaObject::invokeMethod(&m_home, [this] { delete m_copy; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    // The copy ends `ms` from now, in its own thread, as a program does once
    // its event loop has stopped.
    void endIn(int ms)
    {
        QMetaObject::invokeMethod(&m_home, [this, ms] {
            QTimer::singleShot(ms, &m_home, [this] {
                delete m_copy;
                m_copy = nullptr;
            });
        });
    }
    Claim claim()
    {
        Claim result = Claim::Unavailable;
        QMetaObject::invokeMethod(m_copy, [&] { result = m_copy->claim(); }, Qt::BlockingQueuedConnection);
        return result;
    }

    int raised = 0;
    QStringList collections;

private:
    QThread m_thread;
    // Lives in the copy's thread, and outlives the copy.
    QObject m_home;
    RunningCopy *m_copy = nullptr;
};

// A name of the test's own: a socket in `dir` on Unix, a pipe (and mutex)
// name on Windows, where names are not paths.
QString copyName(const QTemporaryDir &dir)
{
#ifdef Q_OS_WIN
    return QStringLiteral("tst_running_copy-") + QFileInfo(dir.path()).fileName();
#else
    return dir.filePath(QStringLiteral("q"));
#endif
}

} // namespace

class TestRunningCopy : public QObject
{
    Q_OBJECT

private slots:
    void leftOver_data();
    void leftOver();
    void secondStartIsAnswered_data();
    void secondStartIsAnswered();
    void strangersAreIgnored();
    void frozenCopyDoesNotSwallowTheStart();
    void onlyItsOwnSocketIsRemoved();
    void otherUsersAreNotListenedTo();
    void privateFolder_data();
    void privateFolder();
    void displayPart_data();
    void displayPart();
    // Last: once the program is ending, it stays so for the rest of the run.
    void endingCopyHandsOver();
};

// What lies at the name before the start, and what the start makes of it.
void TestRunningCopy::leftOver_data()
{
    QTest::addColumn<QString>("there");
    QTest::addColumn<Claim>("claim");

    QTest::newRow("nothing") << "nothing" << Claim::First;
#ifdef Q_OS_UNIX
    QTest::newRow("the socket of a copy that crashed is taken over") << "dead socket" << Claim::First;
    // Nothing the program did not make is used or removed.
    QTest::newRow("a plain file is left alone") << "file" << Claim::Unavailable;
    QTest::newRow("a link is left alone") << "link" << Claim::Unavailable;
    QTest::newRow("a folder is left alone") << "folder" << Claim::Unavailable;
    QTest::newRow("another user's socket is left alone") << "stranger's socket" << Claim::Unavailable;
#endif
}

void TestRunningCopy::leftOver()
{
    QFETCH(QString, there);
    QFETCH(Claim, claim);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString name = copyName(dir);
#ifdef Q_OS_UNIX
    if (there == u"dead socket" || there == u"stranger's socket") {
        QCOMPARE(makeSocket(name, false), 0);
        if (there == u"stranger's socket") {
            if (::getuid() != 0)
                QSKIP("needs root to give the socket to another user");
            QCOMPARE(::lchown(QFile::encodeName(name).constData(), kNobody, kNobody), 0);
        }
    } else if (there == u"file") {
        QFile f(name);
        QVERIFY(f.open(QIODevice::WriteOnly));
    } else if (there == u"link") {
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("elsewhere")), name));
    } else if (there == u"folder") {
        QVERIFY(QDir().mkdir(name));
    }
#endif
    QFileInfo before(name);
    RunningCopy copy(name);
    QCOMPARE(copy.claim(), claim);
    if (claim == Claim::First) {
        QVERIFY(copy.problem().isEmpty());
        QLocalSocket probe; // it answers now
        probe.connectToServer(name);
        QVERIFY(probe.waitForConnected(1000));
    } else {
        // Said, and left as it was.
        QVERIFY2(copy.problem().contains(name), qPrintable(copy.problem()));
        QFileInfo after(name);
        QCOMPARE(after.isSymLink(), before.isSymLink());
        QCOMPARE(after.isDir(), before.isDir());
        QCOMPARE(after.ownerId(), before.ownerId());
        QCOMPARE(after.lastModified(), before.lastModified());
    }
}

void TestRunningCopy::secondStartIsAnswered_data()
{
    QTest::addColumn<QString>("collection");
    QTest::newRow("a plain start") << QString();
    QTest::newRow("with a collection") << QStringLiteral("/home/amina/other.dat");
    QTest::newRow("spaces, a line break and Arabic in the path")
        << QStringLiteral("/tmp/a b\nc/مجموعة %41.dat");
}

void TestRunningCopy::secondStartIsAnswered()
{
    QFETCH(QString, collection);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString name = copyName(dir);
    FirstCopy first(name);
    QCOMPARE(first.claim(), Claim::First);

    for (int start = 1; start <= 2; ++start) {
        RunningCopy later(name);
        QElapsedTimer took;
        took.start();
        QCOMPARE(later.claim({collection}), Claim::AlreadyThere);
        QVERIFY(later.problem().isEmpty());
        QVERIFY2(took.elapsed() < RunningCopy::kAnswerMs, qPrintable(QString::number(took.elapsed())));
        if (collection.isEmpty()) {
            QTRY_COMPARE(first.raised, start);
            QCOMPARE(first.collections.size(), 0);
        } else {
            QTRY_COMPARE(first.collections.size(), start);
            QCOMPARE(first.collections.last(), collection);
            QCOMPARE(first.raised, 0);
        }
    }
}

void TestRunningCopy::strangersAreIgnored()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString name = copyName(dir);
    FirstCopy first(name);
    QCOMPARE(first.claim(), Claim::First);

    const QList<QByteArray> junk = {"hello\n", QByteArray(100, 'x'), "raise", "collection relative.dat\n",
                                    "collection " + QByteArray(20000, 'a') + "\n"};
    for (const QByteArray &line : junk) {
        QLocalSocket s;
        s.connectToServer(name);
        QVERIFY(s.waitForConnected(1000));
        s.write(line);
        QVERIFY(s.waitForBytesWritten(1000));
        QVERIFY(!s.waitForReadyRead(200) || !s.readAll().contains("shown"));
        s.abort();
    }
    QTest::qWait(100);
    QCOMPARE(first.raised, 0);
    QCOMPARE(first.collections.size(), 0);
    // And it still answers a real second start.
    QCOMPARE(RunningCopy(name).claim(), Claim::AlreadyThere);
    QTRY_COMPARE(first.raised, 1);
}

void TestRunningCopy::frozenCopyDoesNotSwallowTheStart()
{
#ifndef Q_OS_UNIX
    QSKIP("Unix sockets");
#else
    // A copy that listens but never answers (stopped, or hung).
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("q"));
    const int frozen = makeSocket(name, true);
    QVERIFY(frozen > 0);
    RunningCopy later(name);
    QElapsedTimer took;
    took.start();
    QCOMPARE(later.claim(), Claim::Unavailable);
    QVERIFY2(took.elapsed() < 3 * RunningCopy::kAnswerMs, qPrintable(QString::number(took.elapsed())));
    QVERIFY2(later.problem().contains(QStringLiteral("did not answer")), qPrintable(later.problem()));
    // Its socket is not taken from it.
    QLocalSocket probe;
    probe.connectToServer(name);
    QVERIFY(probe.waitForConnected(1000));
    ::close(frozen);
#endif
}

void TestRunningCopy::onlyItsOwnSocketIsRemoved()
{
#ifndef Q_OS_UNIX
    QSKIP("a socket file: on Windows the pipe goes with its copy");
#endif
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("q"));
    auto first = std::make_unique<RunningCopy>(name);
    QCOMPARE(first->claim(), Claim::First);
    // Its socket is taken away (a cleaner of the temporary folder), and a
    // new copy listens under the name.
    QVERIFY(QFile::remove(name));
    FirstCopy second(name);
    QCOMPARE(second.claim(), Claim::First);
    first.reset(); // the first ends: the second's socket stays
    QVERIFY(QFileInfo::exists(name));
    QCOMPARE(RunningCopy(name).claim(), Claim::AlreadyThere);
    QTRY_COMPARE(second.raised, 1);

    // Its own it removes at its end.
    auto third = std::make_unique<RunningCopy>(dir.filePath(QStringLiteral("r")));
    QCOMPARE(third->claim(), Claim::First);
    QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("r"))));
    third.reset();
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("r"))));
}

void TestRunningCopy::otherUsersAreNotListenedTo()
{
#ifndef Q_OS_UNIX
    QSKIP("Unix users");
#else
    if (::getuid() != 0)
        QSKIP("needs root to act as another user");
    // A folder everyone may enter, so another user can reach the socket; in
    // /tmp, since the temporary folder may lie in root's own home.
    QTemporaryDir dir(QStringLiteral("/tmp/tst_running_copy-XXXXXX"));
    QVERIFY(dir.isValid());
    QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7777)));
    const QString name = dir.filePath(QStringLiteral("q"));
    FirstCopy first(name);
    QCOMPARE(first.claim(), Claim::First);
    QCOMPARE(::chmod(QFile::encodeName(name).constData(), 0777), 0);

    // Everything the child needs is made before the fork: it may call only
    // what is safe in a copy of a process with threads.
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(name);
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    const pid_t child = ::fork();
    if (child == 0) {
        // As another user: ask the copy to come forward; 0 if it answered.
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(3);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0)
            ::_exit(100 + errno);
        // Refused at once, or read and left unanswered: either way no answer.
        pollfd p{fd, POLLIN, 0};
        char buffer[16] = {};
        const bool answered = ::send(fd, "raise\n", 6, MSG_NOSIGNAL) == 6 && ::poll(&p, 1, 1500) == 1
                              && ::read(fd, buffer, sizeof buffer) > 0;
        ::_exit(answered ? 0 : 1);
    }
    QVERIFY(child > 0);
    int status = -1;
    QElapsedTimer waited;
    waited.start();
    // The copy answers in this thread's event loop, so it runs meanwhile.
    while (::waitpid(child, &status, WNOHANG) != child) {
        QVERIFY(waited.elapsed() < 5000);
        QTest::qWait(20);
    }
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 1); // reached it, and no answer
    QTest::qWait(100);
    QCOMPARE(first.raised, 0);
#endif
}

// Where the socket goes, and when no place is private enough.
void TestRunningCopy::privateFolder_data()
{
    QTest::addColumn<QString>("runtime"); // XDG_RUNTIME_DIR: "" unset, "private", "open", "relative"
    QTest::addColumn<QString>("tempFolder"); // what is at <temp>/<app>-<uid>: "", "ours", "open", "link", "file", "stranger's"
    QTest::addColumn<QString>("expected"); // "<runtime>" or "<temp>" folder, or "" with a problem

    QTest::newRow("a private runtime folder") << "private" << "" << "<runtime>";
    QTest::newRow("no runtime folder: a private one is made") << "" << "" << "<temp>";
    QTest::newRow("a relative runtime folder is not used") << "relative" << "" << "<temp>";
    QTest::newRow("an open runtime folder is not used") << "open" << "" << "<temp>";
    QTest::newRow("the private one made earlier") << "" << "ours" << "<temp>";
    QTest::newRow("one others may enter") << "" << "open" << "";
    QTest::newRow("a link in its place") << "" << "link" << "";
    QTest::newRow("a file in its place") << "" << "file" << "";
    QTest::newRow("another user's folder in its place") << "" << "stranger's" << "";
}

void TestRunningCopy::privateFolder()
{
#ifndef Q_OS_UNIX
    QSKIP("a pipe name on Windows");
#else
    QFETCH(QString, runtime);
    QFETCH(QString, tempFolder);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString runtimeDir = dir.filePath(QStringLiteral("run"));
    QVERIFY(QDir().mkdir(runtimeDir));
    QVERIFY(QFile::setPermissions(runtimeDir, runtime == u"open" ? QFileDevice::Permissions(0x7755)
                                                                   : QFileDevice::Permissions(0x7700)));
    const QString temp = dir.filePath(QStringLiteral("tmp"));
    QVERIFY(QDir().mkdir(temp));
    EnvSetting tmpdir("TMPDIR", QFile::encodeName(temp));
    EnvSetting xdg("XDG_RUNTIME_DIR", runtime.isEmpty()          ? QByteArray()
                                      : runtime == u"relative" ? QByteArray("run")
                                                               : QFile::encodeName(runtimeDir));
    const QString own = QDir(temp).filePath(QStringLiteral("tst_running_copy-") + QString::number(::getuid()));
    if (tempFolder == u"ours" || tempFolder == u"open" || tempFolder == u"stranger's") {
        QVERIFY(QDir().mkdir(own));
        QCOMPARE(::chmod(QFile::encodeName(own).constData(), tempFolder == u"open" ? 0755 : 0700), 0);
        if (tempFolder == u"stranger's") {
            if (::getuid() != 0)
                QSKIP("needs root to give the folder to another user");
            QCOMPARE(::chown(QFile::encodeName(own).constData(), kNobody, kNobody), 0);
        }
    } else if (tempFolder == u"link") {
        QVERIFY(QFile::link(runtimeDir, own)); // a private folder, but reached through a link
    } else if (tempFolder == u"file") {
        QFile f(own);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }

    QString problem;
    const QString name = RunningCopy::serverName(&problem);
    if (expected.isEmpty()) {
        QCOMPARE(name, QString());
        QVERIFY2(problem.startsWith(own + u' '), qPrintable(problem));
        return;
    }
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    const QString folder = expected == u"<runtime>" ? runtimeDir : own;
    QCOMPARE(QFileInfo(name).absolutePath(), folder);
    QVERIFY(QFileInfo(name).fileName().startsWith(QStringLiteral("tst_running_copy-")));
    struct stat st {};
    QCOMPARE(::lstat(QFile::encodeName(folder).constData(), &st), 0);
    QVERIFY(S_ISDIR(st.st_mode));
    QCOMPARE(st.st_mode & 0777, mode_t(0700));
    QCOMPARE(st.st_uid, ::getuid());
#endif
}

// The display part of the name follows the display the program shows its
// windows on, whatever else the environment names.
void TestRunningCopy::displayPart_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("wayland");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("expected");

    QTest::newRow("X, :0") << "xcb" << QByteArray(":0") << QByteArray() << "" << "_0";
    QTest::newRow("X: the screen number is the same display") << "xcb" << QByteArray(":0.1") << QByteArray() << "" << "_0";
    QTest::newRow("X, another host") << "xcb" << QByteArray("host:12.0") << QByteArray() << "" << "host_12";
    QTest::newRow("X while a Wayland display is set") << "xcb" << QByteArray(":3") << QByteArray("wayland-0") << "" << "_3";
    QTest::newRow("X given -display") << "xcb" << QByteArray(":0") << QByteArray() << ":5" << "_5";
    QTest::newRow("X without a display") << "xcb" << QByteArray() << QByteArray() << "" << "none";
    QTest::newRow("Wayland") << "wayland" << QByteArray(":0") << QByteArray("wayland-1") << "" << "wayland-1";
    QTest::newRow("Wayland, its default") << "wayland" << QByteArray(":0") << QByteArray() << "" << "wayland-0";
    QTest::newRow("off screen") << "offscreen" << QByteArray(":0") << QByteArray("wayland-0") << "" << "offscreen";
}

void TestRunningCopy::displayPart()
{
#ifndef Q_OS_UNIX
    QSKIP("a pipe name on Windows");
#else
    QFETCH(QString, platform);
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, wayland);
    QFETCH(QString, argument);
    QFETCH(QString, expected);
    EnvSetting d("DISPLAY", display);
    EnvSetting w("WAYLAND_DISPLAY", wayland);
    QCOMPARE(RunningCopy::displayPart(platform, argument), expected);
#endif
}

// A copy whose last window has just closed must not claim a new start: that
// start would end, and no window would come.
void TestRunningCopy::endingCopyHandsOver()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString name = copyName(dir);
    FirstCopy first(name);
    QCOMPARE(first.claim(), Claim::First);
    // Its last window goes.
    ProgramLifetime::hold();
    ProgramLifetime::release();
    QVERIFY(ProgramLifetime::ending());
    first.endIn(300);

    RunningCopy later(name);
    QElapsedTimer took;
    took.start();
    QCOMPARE(later.claim(), Claim::First);
    QVERIFY2(later.problem().isEmpty(), qPrintable(later.problem()));
    QVERIFY2(took.elapsed() < 2 * RunningCopy::kAnswerMs, qPrintable(QString::number(took.elapsed())));
    QTest::qWait(500);
    QCOMPARE(first.raised, 0);
    // The name is the new copy's once the old one has gone.
    QLocalSocket probe;
    probe.connectToServer(name);
    QVERIFY(probe.waitForConnected(1000));
}

QTEST_MAIN(TestRunningCopy)
#include "tst_running_copy.moc"
