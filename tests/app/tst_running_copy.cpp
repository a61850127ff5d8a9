// One running copy per user and display: the first start listens in a folder
// only its user can enter, a second start asks it to come forward (with a
// collection) and waits for its answer, even while the copy is busy; only a
// name no one listens on any more is taken over, and nothing anyone else
// made is used or removed. One display has one name however it is spelled.

#include "app/display_name.h"
#include "app/running_copy.h"
#include "lifetime/program_lifetime.h"
#include "tests/common/scoped_env.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QMap>
#include <QRegularExpression>
#include <QThread>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#ifdef Q_OS_UNIX
#include <netinet/in.h>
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

// The file at `path` (0 when there is none), to tell one socket from another.
ino_t inodeOf(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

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
        connect(m_copy, &RunningCopy::collectionRequested, this,
                [this](const QString &path) { collections << path; });
        m_thread.start();
    }
    ~FirstCopy() override
    {
        QMetaObject::invokeMethod(
            &m_home, [this] { delete m_copy; }, Qt::BlockingQueuedConnection);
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
        QMetaObject::invokeMethod(
            m_copy, [&] { result = m_copy->claim(); }, Qt::BlockingQueuedConnection);
        return result;
    }
    // Claims in its own thread, without waiting: claimed() says when done.
    void startClaim()
    {
        QMetaObject::invokeMethod(m_copy, [this] { m_claimed = int(m_copy->claim()) + 1; });
    }
    bool claimed() const { return m_claimed != 0; }
    Claim claimResult() const { return Claim(m_claimed - 1); }
    // Its thread is busy for `ms`, as the program's is while it reads a
    // large collection.
    void busyFor(int ms)
    {
        QMetaObject::invokeMethod(&m_home, [ms] { QThread::msleep(ulong(ms)); });
    }

    int raised = 0;
    QStringList collections;

private:
    QThread m_thread;
    // Lives in the copy's thread, and outlives the copy.
    QObject m_home;
    RunningCopy *m_copy = nullptr;
    std::atomic<int> m_claimed = 0;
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
    void longCollectionPath_data();
    void longCollectionPath();
    void busyCopyIsWaitedFor_data();
    void busyCopyIsWaitedFor();
    void frozenCopyDoesNotSwallowTheStart();
    void copyThatHangsUpKeepsItsName();
    void startsAtOnce_data();
    void startsAtOnce();
    void onlyItsOwnSocketIsRemoved();
    void otherUsersAreNotListenedTo();
    void privateFolder_data();
    void privateFolder();
    void displayPart_data();
    void displayPart();
    void oneDisplayOneName_data();
    void oneDisplayOneName();
    void xServerOfConnection_data();
    void xServerOfConnection();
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
    // clang-format off
    QTest::addColumn<QString>("collection");
    QTest::newRow("a plain start") << QString();
    QTest::newRow("with a collection") << QStringLiteral("/home/amina/other.dat");
    QTest::newRow("spaces, a line break and Arabic in the path")
        << QStringLiteral("/tmp/a b\nc/مجموعة %41.dat");
    // clang-format on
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

// A request longer than the copy takes is refused, and said so: the start
// must not take that for a copy that has ended and take its name.
void TestRunningCopy::longCollectionPath_data()
{
    QTest::addColumn<QString>("collection");
    QTest::addColumn<Claim>("claim");
    QTest::newRow("16,000 letters: taken") << u'/' + QString(16000, u'a') << Claim::AlreadyThere;
    QTest::newRow("20,000 letters: refused") << u'/' + QString(20000, u'a') << Claim::Refused;
    // Sent percent-encoded: six characters a letter.
    QTest::newRow("3,000 Arabic letters: refused") << u'/' + QString(3000, QChar(0x0645)) << Claim::Refused;
}

void TestRunningCopy::longCollectionPath()
{
    QFETCH(QString, collection);
    QFETCH(Claim, claim);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString name = copyName(dir);
    FirstCopy first(name);
    QCOMPARE(first.claim(), Claim::First);
#ifdef Q_OS_UNIX
    const ino_t socket = inodeOf(name);
#endif

    RunningCopy later(name);
    QCOMPARE(later.claim({collection}), claim);
    if (claim == Claim::Refused) {
        QVERIFY2(later.problem().contains(name), qPrintable(later.problem()));
        QTest::qWait(100);
        QCOMPARE(first.collections.size(), 0);
    } else {
        QTRY_COMPARE(first.collections, QStringList{collection});
    }
    // The name is still the first copy's, and it still answers.
#ifdef Q_OS_UNIX
    QCOMPARE(inodeOf(name), socket);
#endif
    QCOMPARE(RunningCopy(name).claim(), Claim::AlreadyThere);
    QTRY_COMPARE(first.raised, 1);
}

// The copy's own thread is busy (as while it reads a large collection): it
// still says at once that it is there, and the start waits for its window.
void TestRunningCopy::busyCopyIsWaitedFor_data()
{
    // clang-format off
    QTest::addColumn<int>("busyMs");
    QTest::addColumn<int>("waitMs"); // how long the start waits for the window
    QTest::addColumn<Claim>("claim");
    QTest::newRow("busy for 2.5 s: waited for") << 2500 << RunningCopy::kBusyMs << Claim::AlreadyThere;
    QTest::newRow("busy for longer than a start waits: it starts on its own") << 4000 << 1500 << Claim::Unavailable;
    // clang-format on
}

void TestRunningCopy::busyCopyIsWaitedFor()
{
    QFETCH(int, busyMs);
    QFETCH(int, waitMs);
    QFETCH(Claim, claim);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString name = copyName(dir);
    FirstCopy first(name);
    QCOMPARE(first.claim(), Claim::First);
#ifdef Q_OS_UNIX
    const ino_t socket = inodeOf(name);
#endif
    first.busyFor(busyMs);

    RunningCopy later(name);
    later.setBusyWait(waitMs);
    QElapsedTimer took;
    took.start();
    QCOMPARE(later.claim(), claim);
    if (claim == Claim::AlreadyThere) {
        QVERIFY2(later.problem().isEmpty(), qPrintable(later.problem()));
        QVERIFY2(took.elapsed() >= busyMs - 500, qPrintable(QString::number(took.elapsed())));
        QTRY_COMPARE(first.raised, 1);
    } else {
        QVERIFY2(later.problem().contains(QStringLiteral("did not show its window")), qPrintable(later.problem()));
        QVERIFY2(took.elapsed() < busyMs, qPrintable(QString::number(took.elapsed())));
    }
#ifdef Q_OS_UNIX
    QCOMPARE(inodeOf(name), socket);
#endif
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

// A copy that takes the connection and hangs up without a word has not
// ended: it keeps its name, and the start gives up after a while.
void TestRunningCopy::copyThatHangsUpKeepsItsName()
{
#ifndef Q_OS_UNIX
    QSKIP("Unix sockets");
#else
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("q"));
    const int listening = makeSocket(name, true);
    QVERIFY(listening > 0);
    const ino_t socket = inodeOf(name);
    std::atomic<bool> stop = false;
    std::thread hangUp([listening, &stop] {
        while (!stop) {
            pollfd p{listening, POLLIN, 0};
            if (::poll(&p, 1, 20) == 1) {
                const int fd = ::accept(listening, nullptr, nullptr);
                if (fd >= 0)
                    ::close(fd);
            }
        }
    });
    RunningCopy later(name);
    const Claim claim = later.claim();
    stop = true;
    hangUp.join();
    QCOMPARE(claim, Claim::Unavailable);
    QVERIFY(!later.problem().isEmpty());
    QCOMPARE(inodeOf(name), socket);
    ::close(listening);
#endif
}

// Many starts at once: a stopped copy keeps its name; a name left by a
// copy that crashed goes to exactly one of them, and the others reach it.
void TestRunningCopy::startsAtOnce_data()
{
    QTest::addColumn<bool>("stopped");
    QTest::newRow("a copy that crashed") << false;
    QTest::newRow("a stopped copy") << true;
}

void TestRunningCopy::startsAtOnce()
{
#ifndef Q_OS_UNIX
    QSKIP("Unix sockets");
#else
    QFETCH(bool, stopped);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("q"));
    const int frozen = makeSocket(name, stopped);
    QVERIFY(frozen >= 0);
    const ino_t before = inodeOf(name);

    std::vector<std::unique_ptr<FirstCopy>> starts;
    for (int i = 0; i < 20; ++i)
        starts.push_back(std::make_unique<FirstCopy>(name));
    for (const auto &start : starts)
        start->startClaim();
    const auto allClaimed = [&] {
        return std::all_of(starts.begin(), starts.end(), [](const auto &start) { return start->claimed(); });
    };
    QTRY_VERIFY_WITH_TIMEOUT(allClaimed(), 20000);

    QMap<Claim, int> claims;
    FirstCopy *listening = nullptr;
    for (const auto &start : starts) {
        ++claims[start->claimResult()];
        if (start->claimResult() == Claim::First)
            listening = start.get();
    }
    if (stopped) {
        QCOMPARE(claims.value(Claim::Unavailable), 20);
        QCOMPARE(inodeOf(name), before);
        ::close(frozen);
        return;
    }
    QCOMPARE(claims.value(Claim::First), 1);
    QCOMPARE(claims.value(Claim::AlreadyThere), 19);
    QTRY_COMPARE(listening->raised, 19);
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
    // clang-format off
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
    // clang-format on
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
    const ScopedEnv vars{{"TMPDIR", QFile::encodeName(temp)},
                         {"XDG_RUNTIME_DIR", runtime.isEmpty()        ? QByteArray()
                                             : runtime == u"relative" ? QByteArray("run")
                                                                      : QFile::encodeName(runtimeDir)}};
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
    const QString name = RunningCopy::serverName(QStringLiteral("tst_running_copy"), &problem);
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
    // clang-format off
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("wayland");
    QTest::addColumn<QString>("expected");

    QTest::newRow("X, :0") << "xcb" << QByteArray(":0") << QByteArray() << "_0";
    QTest::newRow("X: the screen number is the same display") << "xcb" << QByteArray(":0.1") << QByteArray() << "_0";
    QTest::newRow("X, another host") << "xcb" << QByteArray("host:12.0") << QByteArray() << "host_12";
    QTest::newRow("X while a Wayland display is set") << "xcb" << QByteArray(":3") << QByteArray("wayland-0") << "_3";
    QTest::newRow("X without a display") << "xcb" << QByteArray() << QByteArray() << "none";
    QTest::newRow("Wayland") << "wayland" << QByteArray(":0") << QByteArray("wayland-1") << "wayland-1";
    QTest::newRow("Wayland, its default") << "wayland" << QByteArray(":0") << QByteArray() << "wayland-0";
    QTest::newRow("off screen") << "offscreen" << QByteArray(":0") << QByteArray("wayland-0") << "offscreen";
    // clang-format on
}

void TestRunningCopy::displayPart()
{
#ifndef Q_OS_UNIX
    QSKIP("a pipe name on Windows");
#else
    QFETCH(QString, platform);
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, wayland);
    QFETCH(QString, expected);
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    const ScopedEnv vars{{"XDG_RUNTIME_DIR", QFile::encodeName(runtime.path())},
                         {"DISPLAY", display},
                         {"WAYLAND_DISPLAY", wayland}};
    QCOMPARE(RunningCopy::displayPart(platform), expected);
#endif
}

// However a display is written, one display gives one name; two displays
// give two. "<run>" stands for the runtime folder, which holds the Wayland
// sockets wayland-x and wayland-y and a link to wayland-x.
void TestRunningCopy::oneDisplayOneName_data()
{
    // clang-format off
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QByteArray>("one"); // $DISPLAY or $WAYLAND_DISPLAY
    QTest::addColumn<QByteArray>("other");
    QTest::addColumn<bool>("same");

    QTest::newRow("X: unix:5 is :5") << "xcb" << QByteArray(":5") << QByteArray("unix:5") << true;
    QTest::newRow("X: unix/:5 is :5") << "xcb" << QByteArray(":5") << QByteArray("unix/:5") << true;
    QTest::newRow("X: :5.1 is :5") << "xcb" << QByteArray("unix:5.1") << QByteArray(":5") << true;
    QTest::newRow("X: another host's screens") << "xcb" << QByteArray("far:5") << QByteArray("far:5.1") << true;
    QTest::newRow("X: :6 is not :5") << "xcb" << QByteArray(":5") << QByteArray(":6") << false;
    QTest::newRow("X: over TCP is not the local :5") << "xcb" << QByteArray(":5") << QByteArray("localhost:5") << false;
    QTest::newRow("X: another host's :5 is not ours") << "xcb" << QByteArray(":5") << QByteArray("far:5") << false;
    QTest::newRow("Wayland: a name in the runtime folder, and its path")
        << "wayland" << QByteArray("wayland-x") << QByteArray("<run>/wayland-x") << true;
    QTest::newRow("Wayland: a link to the socket")
        << "wayland" << QByteArray("wayland-x") << QByteArray("<run>/link-to-x") << true;
    QTest::newRow("Wayland: a path written the long way")
        << "wayland" << QByteArray("<run>/wayland-x") << QByteArray("<run>/../run//wayland-x") << true;
    QTest::newRow("Wayland: the default") << "wayland" << QByteArray() << QByteArray("wayland-0") << true;
    QTest::newRow("Wayland: two sockets") << "wayland" << QByteArray("wayland-x") << QByteArray("wayland-y") << false;
    QTest::newRow("Wayland: a socket of the same name elsewhere")
        << "wayland" << QByteArray("wayland-x") << QByteArray("<elsewhere>/wayland-x") << false;
    // clang-format on
}

void TestRunningCopy::oneDisplayOneName()
{
#ifndef Q_OS_UNIX
    QSKIP("a pipe name on Windows");
#else
    QFETCH(QString, platform);
    QFETCH(QByteArray, one);
    QFETCH(QByteArray, other);
    QFETCH(bool, same);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString run = dir.filePath(QStringLiteral("run"));
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkdir(run));
    QVERIFY(QDir().mkdir(elsewhere));
    QCOMPARE(::chmod(QFile::encodeName(run).constData(), 0700), 0);
    for (const QString &socket : {run + QStringLiteral("/wayland-x"), run + QStringLiteral("/wayland-y"),
                                  elsewhere + QStringLiteral("/wayland-x")})
        QCOMPARE(makeSocket(socket, false), 0);
    QVERIFY(QFile::link(QStringLiteral("wayland-x"), run + QStringLiteral("/link-to-x")));
    const ScopedEnv runtime{{"XDG_RUNTIME_DIR", QFile::encodeName(run)}};

    const auto nameFor = [&](QByteArray display) {
        display.replace("<run>", QFile::encodeName(run)).replace("<elsewhere>", QFile::encodeName(elsewhere));
        const ScopedEnv set{{platform == u"xcb" ? "DISPLAY" : "WAYLAND_DISPLAY", display}};
        return RunningCopy::displayPart(platform);
    };
    const QString first = nameFor(one);
    const QString second = nameFor(other);
    QVERIFY(!first.isEmpty());
    QVERIFY2(QRegularExpression(QStringLiteral("^[A-Za-z0-9_.-]+$")).match(first).hasMatch(), qPrintable(first));
    if (same)
        QCOMPARE(second, first);
    else
        QVERIFY2(second != first, qPrintable(first));
#endif
}

// The X server named after the socket the connection reaches, not after
// the display as written.
void TestRunningCopy::xServerOfConnection_data()
{
    // clang-format off
    QTest::addColumn<QString>("server"); // where it listens
    QTest::addColumn<QString>("expected"); // "<tcp>": the address, and the port less 6000
    QTest::newRow("a local server's socket") << "path" << "_7";
    QTest::newRow("the same in the abstract namespace") << "abstract" << "_7";
    QTest::newRow("over TCP") << "tcp" << "<tcp>";
    QTest::newRow("a socket elsewhere: a name of its own") << "elsewhere" << "x-";
    QTest::newRow("not a socket") << "pipe" << "";
    // clang-format on
}

void TestRunningCopy::xServerOfConnection()
{
#ifndef Q_OS_UNIX
    QSKIP("Unix sockets");
#else
    QFETCH(QString, server);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    int listening = -1;
    int client = -1;
    if (server == u"pipe") {
        int ends[2];
        QCOMPARE(::pipe(ends), 0);
        listening = ends[1];
        client = ends[0];
    } else if (server == u"tcp") {
        listening = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        QCOMPARE(::bind(listening, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        QCOMPARE(::listen(listening, 1), 0);
        QCOMPARE(::getsockname(listening, reinterpret_cast<sockaddr *>(&address), &length), 0);
        const int port = ntohs(address.sin_port);
        if (port < 6000)
            QSKIP("the system gave a port below 6000");
        expected = QStringLiteral("127.0.0.1_%1").arg(port - 6000);
        client = ::socket(AF_INET, SOCK_STREAM, 0);
        QCOMPARE(::connect(client, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    } else {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        QByteArray path = QFile::encodeName(dir.path());
        path += server == u"elsewhere" ? "/X7" : "/.X11-unix/X7";
        if (server != u"abstract")
            QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral(".X11-unix"))));
        const qsizetype offset = server == u"abstract" ? 1 : 0;
        QVERIFY(size_t(path.size() + offset) < sizeof address.sun_path);
        std::memcpy(address.sun_path + offset, path.constData(), size_t(path.size()));
        const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + size_t(path.size() + offset));
        listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QCOMPARE(::bind(listening, reinterpret_cast<sockaddr *>(&address), length), 0);
        QCOMPARE(::listen(listening, 1), 0);
        client = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QCOMPARE(::connect(client, reinterpret_cast<sockaddr *>(&address), length), 0);
    }
    const QString part = xServerNamePart(client);
    ::close(client);
    ::close(listening);
    if (expected == u"x-")
        QVERIFY2(part.startsWith(expected), qPrintable(part));
    else
        QCOMPARE(part, expected);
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
