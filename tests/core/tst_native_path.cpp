// Paths whose bytes are not text (Linux): reached through a handle, shown
// with U+FFFD, handed on as the original bytes, and found again from the
// name a file dialog shows.

#include "core/native_path.h"
#include "core/tip_list.h"
#include "tests/common/isolated_env.h"

#include <QFile>
#include <QFileInfo>
#include <QtTest/QTest>

#include <memory>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace quenrith;

namespace {

#ifdef Q_OS_LINUX
bool writeNative(const QByteArray &path, const QByteArray &bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && ok;
}
#endif

} // namespace

class TestNativePath : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_env = std::make_unique<IsolatedEnv>(); }
    void cleanup() { m_env.reset(); }

    void textPathsStayAsTheyAre();
    void notTextReachesTheFile_data();
    void notTextReachesTheFile();
    void dialogNameFindsTheFile_data();
    void dialogNameFindsTheFile();

private:
    std::unique_ptr<IsolatedEnv> m_env;
};

void TestNativePath::textPathsStayAsTheyAre()
{
    const QString path = m_env->path(QStringLiteral("caf\u00e9/h.dat"));
    QCOMPARE(pathFromNative(QFile::encodeName(path)), path);
    QCOMPARE(nativePath(path), QFile::encodeName(path));
    QCOMPARE(shownPath(path), QDir::toNativeSeparators(path));
    QVERIFY(!isHeldPath(path));
    QCOMPARE(pathFromShown(path), path);
}

// `folder` and `file` are names under the scratch folder, as bytes; the
// collection is read through the path made from them, relative to the
// scratch folder or absolute.
void TestNativePath::notTextReachesTheFile_data()
{
    QTest::addColumn<QByteArray>("folder");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("relative");

    QTest::newRow("folder byte 0xff") << QByteArray("h\xff") << QByteArray("hadith.dat") << false;
    QTest::newRow("folder in Latin-1") << QByteArray("caf\xe9") << QByteArray("hadith.dat") << false;
    QTest::newRow("file byte 0xff") << QByteArray("plain") << QByteArray("t\xff.dat") << false;
    QTest::newRow("both, deeper") << QByteArray("a\xff/b\xfe") << QByteArray("c.dat") << false;
    QTest::newRow("relative") << QByteArray("h\xff") << QByteArray("hadith.dat") << true;
}

void TestNativePath::notTextReachesTheFile()
{
#ifndef Q_OS_LINUX
    QSKIP("names are text on this system");
#else
    QFETCH(QByteArray, folder);
    QFETCH(QByteArray, file);
    QFETCH(bool, relative);
    const QByteArray root = QFile::encodeName(m_env->root());
    QByteArray dir = root;
    for (const QByteArray &part : folder.split('/')) {
        dir += '/' + part;
        QCOMPARE(::mkdir(dir.constData(), 0700), 0);
    }
    const QByteArray native = dir + '/' + file;
    QVERIFY(writeNative(native, "Saying 1$Source 1*Narrator 1\r\nSaying 2\r\n"));
    QVERIFY(QDir::setCurrent(m_env->root()));
    const QByteArray given = relative ? folder + '/' + file : native;

    const QString path = pathFromNative(given);
    QVERIFY2(isHeldPath(path), qPrintable(path));
    QVERIFY(QFileInfo(path).isFile());
    TipList list;
    QVERIFY(LoadTips(path, list).ok());
    QCOMPARE(list.count(), 2);
    QCOMPARE(list.item(2), QStringLiteral("Saying 2"));
    // Handed on as the bytes, shown as Qt decodes them.
    QCOMPARE(nativePath(path), native);
    QCOMPARE(shownPath(path), QFile::decodeName(native));
    QVERIFY(shownPath(path).contains(QChar::ReplacementCharacter));
    // The same place, the same handle.
    QCOMPARE(pathFromNative(native), path);
#endif
}

// What a file dialog gives: the name decoded, U+FFFD for each bad byte.
void TestNativePath::dialogNameFindsTheFile_data()
{
    QTest::addColumn<QList<QByteArray>>("entries"); // files made beside the one chosen
    QTest::addColumn<bool>("found");

    QTest::newRow("alone") << QList<QByteArray>{} << true;
    QTest::newRow("beside a text name") << QList<QByteArray>{"t.dat"} << true;
    // Two names that read alike: which one was meant cannot be told.
    QTest::newRow("two alike") << QList<QByteArray>{"t\xfe.dat"} << false;
}

void TestNativePath::dialogNameFindsTheFile()
{
#ifndef Q_OS_LINUX
    QSKIP("names are text on this system");
#else
    QFETCH(QList<QByteArray>, entries);
    QFETCH(bool, found);
    const QByteArray dir = QFile::encodeName(m_env->root()) + "/d\xff";
    QCOMPARE(::mkdir(dir.constData(), 0700), 0);
    const QByteArray native = dir + "/t\xff.dat";
    QVERIFY(writeNative(native, "Saying 1\r\n"));
    for (const QByteArray &entry : entries)
        QVERIFY(writeNative(dir + '/' + entry, "Other\r\n"));

    const QString shown = QFile::decodeName(native);
    QVERIFY(!QFileInfo::exists(shown));
    const QString path = pathFromShown(shown);
    if (!found) {
        QCOMPARE(path, shown);
        return;
    }
    QCOMPARE(nativePath(path), native);
    TipList list;
    QVERIFY(LoadTips(path, list).ok());
    QCOMPARE(list.item(1), QStringLiteral("Saying 1"));
#endif
}

QTEST_GUILESS_MAIN(TestNativePath)
#include "tst_native_path.moc"
