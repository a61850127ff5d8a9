// One running copy per user and display: the first start listens, a second
// start asks it to come forward, and a name left behind by a copy that died
// is taken over.

#include "isolated_env.h"
#include "running_copy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <cstring>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

using namespace quenrith;
using Claim = RunningCopy::Claim;

Q_DECLARE_METATYPE(RunningCopy::Claim)

class TestRunningCopy : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
#ifdef Q_OS_WIN
        QSKIP("One running copy is kept on Linux only: under Wine a second copy was not told apart");
#endif
    }
    void leftOver_data();
    void leftOver();
    void secondStartRaisesTheFirst();
    void strangersAreIgnored();
    void nameFollowsUserAndDisplay_data();
    void nameFollowsUserAndDisplay();
};

namespace {

#ifdef Q_OS_UNIX
// A socket file as a copy that crashed leaves it: bound, never unlinked.
bool makeDeadSocket(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    if (size_t(name.size()) >= sizeof addr.sun_path) {
        ::close(fd);
        return false;
    }
    std::memcpy(addr.sun_path, name.constData(), size_t(name.size()));
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    ::close(fd);
    return bound && QFileInfo::exists(path);
}
#endif

} // namespace

// What lies at the name before the start, and what the start makes of it.
void TestRunningCopy::leftOver_data()
{
    QTest::addColumn<QString>("there");
    QTest::addColumn<Claim>("claim");

    QTest::newRow("nothing") << "nothing" << Claim::First;
#ifdef Q_OS_UNIX
    QTest::newRow("the socket of a copy that crashed is taken over") << "dead socket" << Claim::First;
    QTest::newRow("a plain file left behind is taken over") << "file" << Claim::First;
    // A link could point anywhere: neither followed nor removed.
    QTest::newRow("a link is left alone") << "link" << Claim::Unavailable;
    QTest::newRow("a folder is left alone") << "folder" << Claim::Unavailable;
#endif
}

void TestRunningCopy::leftOver()
{
    QFETCH(QString, there);
    QFETCH(Claim, claim);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("q"));
#ifdef Q_OS_UNIX
    if (there == u"dead socket") {
        QVERIFY(makeDeadSocket(name));
        QLocalSocket probe;
        probe.connectToServer(name);
        QVERIFY(!probe.waitForConnected(1000)); // nobody answers
    } else if (there == u"file") {
        QFile f(name);
        QVERIFY(f.open(QIODevice::WriteOnly));
    } else if (there == u"link") {
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("elsewhere")), name));
    } else if (there == u"folder") {
        QVERIFY(QDir().mkdir(name));
    }
#endif
    RunningCopy copy(name);
    QCOMPARE(copy.claim(), claim);
    if (claim == Claim::First) {
        // It answers now.
        QLocalSocket probe;
        probe.connectToServer(name);
        QVERIFY(probe.waitForConnected(1000));
    } else {
        QVERIFY(QFileInfo(name).isSymLink() || QFileInfo(name).isDir()); // left as it was
    }
}

void TestRunningCopy::secondStartRaisesTheFirst()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("q"));
    RunningCopy first(name);
    QCOMPARE(first.claim(), Claim::First);
    QSignalSpy raised(&first, &RunningCopy::raiseRequested);

    RunningCopy second(name);
    QCOMPARE(second.claim(), Claim::AlreadyThere);
    QTRY_COMPARE(raised.size(), 1);

    RunningCopy third(name);
    QCOMPARE(third.claim(), Claim::AlreadyThere);
    QTRY_COMPARE(raised.size(), 2);
}

void TestRunningCopy::strangersAreIgnored()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("q"));
    RunningCopy first(name);
    QCOMPARE(first.claim(), Claim::First);
    QSignalSpy raised(&first, &RunningCopy::raiseRequested);

    for (const QByteArray &junk : {QByteArray("hello\n"), QByteArray(100, 'x'), QByteArray("raise")}) {
        QLocalSocket s;
        s.connectToServer(name);
        QVERIFY(s.waitForConnected(1000));
        s.write(junk);
        QVERIFY(s.waitForBytesWritten(1000));
        QTest::qWait(100);
        s.abort();
    }
    QTest::qWait(200);
    QCOMPARE(raised.size(), 0);
    // And it still answers a real second start.
    QCOMPARE(RunningCopy(name).claim(), Claim::AlreadyThere);
    QTRY_COMPARE(raised.size(), 1);
}

void TestRunningCopy::nameFollowsUserAndDisplay_data()
{
    QTest::addColumn<QByteArray>("runtimeDir"); // "<tmp>" for a real folder
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QString>("expected"); // "<tmp>" and "<uid>" filled in

    QTest::newRow("runtime folder, display :0") << QByteArray("<tmp>") << QByteArray(":0") << "<tmp>/quenrith-_0";
    QTest::newRow("the screen number is the same display")
        << QByteArray("<tmp>") << QByteArray(":0.1") << "<tmp>/quenrith-_0";
    QTest::newRow("another display, another name")
        << QByteArray("<tmp>") << QByteArray("host:12.0") << "<tmp>/quenrith-host_12";
    QTest::newRow("no display") << QByteArray("<tmp>") << QByteArray() << "<tmp>/quenrith-none";
    QTest::newRow("no runtime folder: the temporary one, with the user id")
        << QByteArray() << QByteArray(":3") << "<temp>/quenrith-<uid>-_3";
    QTest::newRow("a relative runtime folder is ignored")
        << QByteArray("run") << QByteArray(":3") << "<temp>/quenrith-<uid>-_3";
    QTest::newRow("a runtime folder that does not exist is ignored")
        << QByteArray("/nonexistent/run") << QByteArray(":3") << "<temp>/quenrith-<uid>-_3";
}

void TestRunningCopy::nameFollowsUserAndDisplay()
{
#ifndef Q_OS_UNIX
    QSKIP("a pipe name on Windows");
#else
    QFETCH(QByteArray, runtimeDir);
    QFETCH(QByteArray, display);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray oldDisplay = qgetenv("DISPLAY");
    const QByteArray oldWayland = qgetenv("WAYLAND_DISPLAY");
    qputenv("XDG_RUNTIME_DIR", runtimeDir == "<tmp>" ? dir.path().toLocal8Bit() : runtimeDir);
    qputenv("DISPLAY", display);
    qunsetenv("WAYLAND_DISPLAY");
    const QString name = RunningCopy::serverName();
    qputenv("XDG_RUNTIME_DIR", oldRuntime);
    qputenv("DISPLAY", oldDisplay);
    if (!oldWayland.isEmpty())
        qputenv("WAYLAND_DISPLAY", oldWayland);

    expected.replace(QStringLiteral("<tmp>"), dir.path());
    expected.replace(QStringLiteral("<temp>"), QDir::tempPath());
    expected.replace(QStringLiteral("<uid>"), QString::number(::getuid()));
    // The test program's name stands where the program's own would.
    expected.replace(QStringLiteral("quenrith-"), QStringLiteral("tst_running_copy-"));
    QCOMPARE(name, expected);
#endif
}

QTEST_MAIN(TestRunningCopy)
#include "tst_running_copy.moc"
