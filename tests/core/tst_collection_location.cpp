// Where the collection is read from: the user's own, the one named on the
// command line, the one beside the program, and the Arabic text beside each.

#include "core/collection_location.h"
#include "tests/common/isolated_env.h"
#include "tests/common/scoped_env.h"

#include <QDir>
#include <QFile>
#include <QtTest/QTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace quenrith;

class TestCollectionLocation : public QObject
{
    Q_OBJECT

private slots:
    void userCollectionPath_data();
    void userCollectionPath();
    void chooseCollectionPath_data();
    void chooseCollectionPath();
    void arabicCompanionPath_data();
    void arabicCompanionPath();
};

void TestCollectionLocation::userCollectionPath_data()
{
    QTest::addColumn<QByteArray>("xdgDataHome");
    QTest::addColumn<QString>("expected"); // relative to HOME, or absolute

    QTest::newRow("unset") << QByteArray() << "~/.local/share/quenrith/hadith.dat";
    QTest::newRow("empty") << QByteArray("") << "~/.local/share/quenrith/hadith.dat";
    QTest::newRow("absolute") << QByteArray("/srv/data") << "/srv/data/quenrith/hadith.dat";
    // A trailing slash in XDG_DATA_HOME must not give a double slash in the result.
    QTest::newRow("absolute, trailing slash") << QByteArray("/srv/data/") << "/srv/data/quenrith/hadith.dat";
    // The XDG rules: a relative path is invalid and is ignored.
    QTest::newRow("relative is ignored") << QByteArray("data") << "~/.local/share/quenrith/hadith.dat";
    QTest::newRow("dot-relative is ignored") << QByteArray("./share") << "~/.local/share/quenrith/hadith.dat";
}

// Each row runs twice over one temporary HOME: the path is read while XDG_DATA_HOME holds the
// row's value, then compared after that variable is put back. On Windows, and on Unix when it is
// macOS, there is no user collection: the path must be empty and the test skips.
void TestCollectionLocation::userCollectionPath()
{
#if !defined(Q_OS_UNIX) || defined(Q_OS_MACOS)
    QVERIFY(quenrith::userCollectionPath().isEmpty());
    QSKIP("no user collection on this system");
#endif
    QFETCH(QByteArray, xdgDataHome);
    QFETCH(QString, expected);
    IsolatedEnv env;
    QString path;
    {
        // A null QByteArray unsets the variable, while QByteArray("") sets it to empty, so the
        // "unset" and "empty" rows really differ; both must fall back to HOME.
        const ScopedEnv data{{"XDG_DATA_HOME", xdgDataHome}};
        path = quenrith::userCollectionPath();
    }

    // "~/.local/share/quenrith/hadith.dat" becomes QDir::homePath() plus
    // "/.local/share/quenrith/hadith.dat": mid(1) keeps the slash, and HOME here is the
    // IsolatedEnv folder.
    if (expected.startsWith(u'~'))
        expected = QDir::homePath() + expected.mid(1);
    QCOMPARE(path, expected);
}

void TestCollectionLocation::chooseCollectionPath_data()
{
    // clang-format off
    QTest::addColumn<QString>("userCopy"); // what lies at the user's path
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QString>("expected"); // "user", "program", "program Arabic", "real" or "command line"
    // A null stored value means no choice was made; "<real>" is replaced in the test by the
    // absolute path of real.dat.
    QTest::addColumn<QString>("stored");   // the menu's choice of collection

    QTest::newRow("nothing of the user's") << "none" << "" << "program" << QString();
    QTest::newRow("the user's file") << "file" << "" << "user" << QString();
    QTest::newRow("an empty file of the user's still counts") << "empty file" << "" << "user" << QString();
    QTest::newRow("a link to the user's file") << "link" << "" << "user" << QString();
    QTest::newRow("a folder of that name") << "folder" << "" << "program" << QString();
    QTest::newRow("a link to nothing") << "dangling link" << "" << "program" << QString();
    QTest::newRow("a pipe of that name") << "fifo" << "" << "program" << QString();
    QTest::newRow("an unreadable file is still chosen, so the user is told")
        << "unreadable" << "" << "user" << QString();
    QTest::newRow("the command line wins") << "file" << "mine.dat" << "command line" << QString();
    QTest::newRow("the command line wins, missing or not") << "none" << "gone.dat" << "command line" << QString();
    QTest::newRow("the Arabic chosen") << "file" << "" << "program Arabic" << "Arabic";
    QTest::newRow("the English chosen over the user's file") << "file" << "" << "program" << "English";
    QTest::newRow("a file chosen") << "file" << "" << "real" << "<real>";
    // A relative stored choice is passed over, so the user's file wins as if nothing were chosen.
    QTest::newRow("a relative choice is ignored") << "file" << "" << "user" << "real.dat";
    QTest::newRow("the command line wins over the choice") << "none" << "mine.dat" << "command line" << "Arabic";
    // clang-format on
}

void TestCollectionLocation::chooseCollectionPath()
{
#if !defined(Q_OS_UNIX) || defined(Q_OS_MACOS)
    QSKIP("no user collection on this system");
#else
    QFETCH(QString, userCopy);
    QFETCH(QString, commandLine);
    QFETCH(QString, expected);
    QFETCH(QString, stored);
    IsolatedEnv env;
    // XDG_DATA_HOME points into the temporary folder, so the user's path is
    // data/quenrith/hadith.dat below it, and every row's file kind is made there.
    const ScopedEnv data{{"XDG_DATA_HOME", env.path(QStringLiteral("data")).toLocal8Bit()}};
    const QString user = env.path(QStringLiteral("data/quenrith/hadith.dat"));
    QVERIFY(QDir().mkpath(env.path(QStringLiteral("data/quenrith"))));
    // real.dat holds one well-formed line; it is the source for the copy and the link rows and the
    // target of the "<real>" choice.
    const QString real = env.path(QStringLiteral("real.dat"));
    {
        QFile f(real);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("S$src*nar\r\n");
    }
    if (userCopy == u"file" || userCopy == u"unreadable") {
        QVERIFY(QFile::copy(real, user));
        if (userCopy == u"unreadable")
            QVERIFY(QFile::setPermissions(user, {}));
    } else if (userCopy == u"empty file") {
        QFile f(user);
        QVERIFY(f.open(QIODevice::WriteOnly));
    } else if (userCopy == u"link") {
        QVERIFY(QFile::link(real, user));
    } else if (userCopy == u"dangling link") {
        QVERIFY(QFile::link(env.path(QStringLiteral("gone")), user));
    } else if (userCopy == u"folder") {
        QVERIFY(QDir().mkpath(user));
    } else if (userCopy == u"fifo") {
        // A named pipe stands at the user's path; the expected fallback to the program folder
        // shows that only a regular file, or a link to one, counts.
        QCOMPARE(::mkfifo(QFile::encodeName(user).constData(), 0600), 0);
    }

    // This test never creates the program folder; only the returned path string is compared.
    const QString programDir = env.path(QStringLiteral("prog"));
    if (stored == u"<real>")
        stored = real;
    const QString chosen = quenrith::chooseCollectionPath(commandLine, programDir, stored);

    // Command-line rows fall to the last branch: a relative name is resolved against the working
    // directory, which IsolatedEnv set to its work folder.
    if (expected == u"user")
        QCOMPARE(chosen, user);
    else if (expected == u"program")
        QCOMPARE(chosen, programDir + QStringLiteral("/hadith.dat"));
    else if (expected == u"program Arabic")
        QCOMPARE(chosen, programDir + QStringLiteral("/hadith-ar.dat"));
    else if (expected == u"real")
        QCOMPARE(chosen, real);
    else // relative to the working directory, made absolute
        QCOMPARE(chosen, QDir(env.workDir()).filePath(commandLine));
#endif
}

void TestCollectionLocation::arabicCompanionPath_data()
{
    // clang-format off
    QTest::addColumn<QString>("collection");
    QTest::addColumn<QString>("arabic");

    // "-ar" goes before the last suffix of the file name, as in "my.own.dat" giving
    // "my.own-ar.dat".
    QTest::newRow("bundled") << "/opt/q/hadith.dat" << "/opt/q/hadith-ar.dat";
    QTest::newRow("two dots") << "/h/my.own.dat" << "/h/my.own-ar.dat";
    QTest::newRow("no suffix") << "/h/sayings" << "/h/sayings-ar";
    // A dot in a folder name is no suffix, so "-ar" goes at the end of the name.
    QTest::newRow("a dot in the folder only") << "/h/v1.2/sayings" << "/h/v1.2/sayings-ar";
    // A name already ending in "-ar" (in any letter case) has no companion, and neither has an
    // empty path: both give an empty string.
    QTest::newRow("the Arabic itself") << "/opt/q/hadith-ar.dat" << "";
    QTest::newRow("any letter case") << "/opt/q/HADITH-AR.DAT" << "";
    QTest::newRow("nothing") << "" << "";
#ifdef Q_OS_WIN
    QTest::newRow("as Windows writes it") << "C:\\Apps\\Q\\hadith.dat" << "C:\\Apps\\Q\\hadith-ar.dat";
#else
    // Outside Windows a backslash is an ordinary name character, not a separator, so "-ar" still
    // goes before ".dat".
    QTest::newRow("a backslash is part of the name") << "/h/a\\b.dat" << "/h/a\\b-ar.dat";
#endif
    // clang-format on
}

void TestCollectionLocation::arabicCompanionPath()
{
    QFETCH(QString, collection);
    QFETCH(QString, arabic);
    QCOMPARE(quenrith::arabicCompanionPath(collection), arabic);
}

// QTEST_GUILESS_MAIN starts a QCoreApplication only, since no widget is made here.
QTEST_GUILESS_MAIN(TestCollectionLocation)
#include "tst_collection_location.moc"
