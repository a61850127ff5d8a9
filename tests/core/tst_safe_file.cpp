// Replacing a file whole: whatever stands under the name (a link, a pipe, a
// folder) is replaced or refused, never written through, and a full disk
// leaves the old file as it was and says so.

#include "core/safe_file.h"
#include "tests/common/isolated_env.h"
#include "tests/common/small_tmpfs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest/QTest>

#include <memory>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace quenrith;

namespace {

// Gives the marker "<missing>" when the file cannot be opened, so a missing file never compares
// equal to an empty one; an empty file reads back as an empty QByteArray.
QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// QVERIFY and QCOMPARE in a void helper return only from the helper; the failure is still recorded
// against the test that called it.
void put(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Names in `dir` other than the expected ones: a fresh file left behind.
QStringList leftovers(const QString &dir, const QStringList &expected)
{
    // Hidden and System are included so that dot-names and special entries, such as a leftover
    // pipe or a broken link, are counted too.
    QStringList names = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &e : expected)
        names.removeAll(e);
    return names;
}

} // namespace

class TestSafeFile : public QObject
{
    Q_OBJECT

private slots:
    // Each test function, and each of its data rows, gets a fresh IsolatedEnv, which cleanup drops
    // again.
    void init() { m_env = std::make_unique<IsolatedEnv>(); }
    void cleanup() { m_env.reset(); }

    void writesAndReplaces();
    void hostileName_data();
    void hostileName();
    void fullDisk_data();
    void fullDisk();

private:
    std::unique_ptr<IsolatedEnv> m_env;
};

void TestSafeFile::writesAndReplaces()
{
    const QString path = m_env->path(QStringLiteral("a.txt"));
    QVERIFY(writeFileReplacing(path, "first").ok);
    QCOMPARE(contents(path), QByteArray("first"));
    // Writing zero bytes still replaces the file: it exists and is empty, which contents tells
    // apart from "<missing>".
    QVERIFY(writeFileReplacing(path, "").ok);
    QCOMPARE(contents(path), QByteArray());
    // A name without a folder lands in the working directory.
    QVERIFY(writeFileReplacing(QStringLiteral("b.txt"), "here").ok);
    QCOMPARE(contents(m_env->workDir() + QStringLiteral("/b.txt")), QByteArray("here"));
}

void TestSafeFile::hostileName_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("replaced"); // else refused

    QTest::newRow("link to another file") << "link" << true;
    QTest::newRow("link to nothing") << "dangling" << true;
    QTest::newRow("link to a folder") << "dirlink" << true;
    QTest::newRow("named pipe") << "fifo" << true;
    // The only kind that is refused: the folder under the name stays where it is.
    QTest::newRow("folder") << "folder" << false;
}

void TestSafeFile::hostileName()
{
#ifdef Q_OS_UNIX
    QFETCH(QString, kind);
    QFETCH(bool, replaced);
    const QString dir = m_env->path(QStringLiteral("shared"));
    const QString victimDir = m_env->path(QStringLiteral("victim"));
    QVERIFY(QDir().mkpath(dir));
    QVERIFY(QDir().mkpath(victimDir));
    const QString path = dir + QStringLiteral("/Regtemp.reg");
    const QString victim = victimDir + QStringLiteral("/precious");

    if (kind == QLatin1String("link")) {
        put(victim, "someone else's");
        // QFile::link(target, name) makes path a link to victim, and victim's content must survive
        // the write.
        QVERIFY(QFile::link(victim, path));
    } else if (kind == QLatin1String("dangling")) {
        QVERIFY(QFile::link(victim, path));
    } else if (kind == QLatin1String("dirlink")) {
        QVERIFY(QFile::link(victimDir, path));
    } else if (kind == QLatin1String("fifo")) {
        // A named pipe under the name; the row expects it to be replaced by a regular file, not
        // written into.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
    } else {
        QVERIFY(QDir().mkdir(path));
    }

    const FileWriteResult result = writeFileReplacing(path, "REGEDIT4\r\n");
    QCOMPARE(result.ok, replaced);
    if (replaced) {
        const QFileInfo info(path);
        // This is checked before isFile because QFileInfo::isFile follows a link, so a link to a
        // regular file would pass isFile.
        QVERIFY(!info.isSymLink());
        QVERIFY(info.isFile());
        QCOMPARE(contents(path), QByteArray("REGEDIT4\r\n"));
    } else {
        QVERIFY(!result.error.isEmpty());
        QVERIFY(QFileInfo(path).isDir());
        // The refused folder is still empty, so nothing was written into it.
        QVERIFY(QDir(path).isEmpty());
    }
    // What a link pointed at is as it was.
    if (kind == QLatin1String("link"))
        QCOMPARE(contents(victim), QByteArray("someone else's"));
    else
        QCOMPARE(leftovers(victimDir, {}), QStringList());
    // Only the target name may remain in shared; any other entry, such as a file written beside
    // it, fails the test.
    QCOMPARE(leftovers(dir, {QStringLiteral("Regtemp.reg")}), QStringList());
#else
    QSKIP("links and pipes: Unix only");
#endif
}

void TestSafeFile::fullDisk_data()
{
    QTest::addColumn<qint64>("free");
    QTest::addColumn<int>("size");

    QTest::newRow("full") << qint64(0) << 100;
    // There are 16384 bytes free against 262144 to write, so the space runs out partway through
    // the write.
    QTest::newRow("fills up during the write") << qint64(16384) << 256 * 1024;
}

void TestSafeFile::fullDisk()
{
    QFETCH(qint64, free);
    QFETCH(int, size);
    const QString disk = m_env->path(QStringLiteral("disk"));
    QUENRITH_SMALL_TMPFS(fs, disk, 512);
    const QString path = disk + QStringLiteral("/quenrith.conf");
    put(path, "[Options]\nStart=7\n");
    // fill leaves `free` bytes; the file it uses is named "filler", the one extra name that the
    // final check allows.
    QVERIFY(fs.fill(free));

    const FileWriteResult result = writeFileReplacing(path, QByteArray(size, 'x'));
    QVERIFY(!result.ok);
    // The system's own no-space message must reach the caller; QVERIFY2 prints the whole error
    // when the check fails.
    QVERIFY2(result.error.contains(QStringLiteral("No space left")), qPrintable(result.error));
    // The old contents are still there, byte for byte, after the failed write.
    QCOMPARE(contents(path), QByteArray("[Options]\nStart=7\n"));
    QCOMPARE(leftovers(disk, {QStringLiteral("quenrith.conf"), QStringLiteral("filler")}), QStringList());
}

QTEST_GUILESS_MAIN(TestSafeFile)
#include "tst_safe_file.moc"
