// The registration file, byte for byte, and what is handed to the launcher.

#include "startup/register_startup.h"
#include "tests/common/isolated_env.h"
#include "tests/common/recording_launcher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest/QTest>

#include <memory>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace quenrith;

namespace {

const QByteArray kHeader =
    "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\r\n";

// Returns the marker "<missing>" rather than empty bytes when the file cannot be opened, so a
// missing file reads differently from an empty one in a failed comparison.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

// Each test gets its own isolated environment and installs a recording launcher as the startup
// launcher, so RegisterStartup hands its file path and mode to the recorder instead of acting.
class TestRegister : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_env = std::make_unique<IsolatedEnv>();
        m_launcher = std::make_unique<RecordingLauncher>();
        setStartupLauncher(m_launcher.get());
    }
    void cleanup()
    {
        // The global launcher is cleared before the recorder is destroyed, so no later call can
        // reach a dangling pointer.
        setStartupLauncher(nullptr);
        m_launcher.reset();
        m_env.reset();
    }

    void fileBytes_data();
    void fileBytes();
    void launcherGetsTheFile_data();
    void launcherGetsTheFile();
    void secondCallOverwrites();
    void lineBreakIsRefused_data();
    void lineBreakIsRefused();
    void unwritableFileIsReported();
    void launcherFailureIsReported();
    void launcherWithoutTheFileStillActs_data();
    void launcherWithoutTheFileStillActs();
    void linkInTheFilesPlace();
    void entryNamesTheRunningProgram_data();
    void entryNamesTheRunningProgram();
    void valueReadBack_data();
    void valueReadBack();

private:
    std::unique_ptr<IsolatedEnv> m_env;
    std::unique_ptr<RecordingLauncher> m_launcher;
};

void TestRegister::fileBytes_data()
{
    // clang-format off
    QTest::addColumn<QString>("startDir");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("expected");

    // C:\Apps\Q becomes C:\Apps\Q\quenrith.exe, and every backslash is doubled in the file, giving
    // C:\\Apps\\Q\\quenrith.exe between quotes, then the line's CRLF and a blank CRLF line.
    QTest::newRow("mode 1, C:\\Apps\\Q")
        << "C:\\Apps\\Q" << 1
        << kHeader + "\"Quenrith\"=\"C:\\\\Apps\\\\Q\\\\quenrith.exe\"\r\n\r\n";
    QTest::newRow("mode 1, spaces are not escaped")
        << "C:\\Program Files\\Q" << 1
        << kHeader + "\"Quenrith\"=\"C:\\\\Program Files\\\\Q\\\\quenrith.exe\"\r\n\r\n";
    // The root's own backslash plus the added separator give C:\\quenrith.exe, so the file holds
    // four backslashes in a row.
    QTest::newRow("mode 1, drive root")
        << "C:\\" << 1 << kHeader + "\"Quenrith\"=\"C:\\\\\\\\quenrith.exe\"\r\n\r\n";
    // Unregistering writes an empty quoted value and no trailing blank line: the header's three
    // lines plus this one.
    QTest::newRow("mode 0 blanks the value, four lines")
        << "C:\\Apps\\Q" << 0 << kHeader + "\"Quenrith\"=\"\"\r\n";
    // A mode other than 0 or 1 yields the header with no value line at all.
    QTest::newRow("another mode, header only") << "C:\\Apps\\Q" << 2 << kHeader;
    QTest::newRow("negative mode, header only") << "C:\\Apps\\Q" << -1 << kHeader;
    // Slashes are not converted: the path is kept as given and only the appended backslash is
    // doubled.
    QTest::newRow("a Linux directory")
        << "/home/amina/q" << 1 << kHeader + "\"Quenrith\"=\"/home/amina/q\\\\quenrith.exe\"\r\n\r\n";
    // The quotes are written as \" and the backslash doubled, so the line still holds a single
    // value instead of closing it early and starting another.
    QTest::newRow("a quote is escaped, not a new value")
        << "C:\\a\"=\"x" << 1
        << kHeader + "\"Quenrith\"=\"C:\\\\a\\\"=\\\"x\\\\quenrith.exe\"\r\n\r\n";
    // clang-format on
}

void TestRegister::fileBytes()
{
    QFETCH(QString, startDir);
    QFETCH(int, mode);
    QFETCH(QByteArray, expected);

    // value_or turns a refusal into "<refused>", so a refused row fails with a readable mismatch;
    // the same bytes must then appear on disk.
    QCOMPARE(registrationFileContent(RegistrationMode(mode), startDir).value_or("<refused>"), expected);

    const StartupResult result = RegisterStartup(RegistrationMode(mode), startDir);
    QVERIFY2(result.ok, qPrintable(result.error));
    // Written in the working directory, whatever the start directory says.
    QCOMPARE(readAll(m_env->workDir() + QStringLiteral("/Regtemp.reg")), expected);
}

void TestRegister::launcherGetsTheFile_data()
{
    // clang-format off
    QTest::addColumn<QString>("startDir");
    QTest::addColumn<QString>("file");
    QTest::newRow("folder") << "C:\\Apps\\Q" << "C:\\Apps\\Q\\Regtemp.reg";
    // The drive root keeps its own backslash: two in a row.
    QTest::newRow("drive root") << "C:\\" << "C:\\\\Regtemp.reg";
    // clang-format on
}

// The launcher gets the file's path built from the start directory, not from the working directory
// where it was written, and records each call in order.
void TestRegister::launcherGetsTheFile()
{
    QFETCH(QString, startDir);
    QFETCH(QString, file);
    QVERIFY(RegisterStartup(RegistrationMode::Register, startDir).ok);
    QVERIFY(RegisterStartup(RegistrationMode::Unregister, startDir).ok);
    QCOMPARE(m_launcher->files, (QStringList{file, file}));
    QCOMPARE(m_launcher->modes,
             (QList<RegistrationMode>{RegistrationMode::Register, RegistrationMode::Unregister}));
}

void TestRegister::secondCallOverwrites()
{
    const QString startDir = QStringLiteral("C:\\Apps\\Q");
    QVERIFY(RegisterStartup(RegistrationMode::Register, startDir).ok);
    QVERIFY(RegisterStartup(RegistrationMode::Unregister, startDir).ok);
    // The shorter unregister content must fully replace the longer register content; if the file
    // were not truncated, the tail of the earlier value line would remain after it.
    QCOMPARE(readAll(QStringLiteral("Regtemp.reg")), kHeader + "\"Quenrith\"=\"\"\r\n");
}

void TestRegister::lineBreakIsRefused_data()
{
    QTest::addColumn<QString>("startDir");
    // Each line-break row would otherwise end the value line early and let the folder name add its
    // own value line or key section.
    QTest::newRow("LF") << "C:\\a\n\"Evil\"=\"x";
    QTest::newRow("CR") << "C:\\a\rb";
    QTest::newRow("CR LF") << "C:\\a\r\n[HKEY_LOCAL_MACHINE\\x]";
    // Nor is a name the system's code page cannot hold: it would be written
    // with a stand-in character and name another folder.
    QTest::newRow("unpaired low surrogate") << QStringLiteral("C:\\a") + QChar(0xDF4B);
    QTest::newRow("unpaired high surrogate") << QStringLiteral("C:\\") + QChar(0xD800) + u'b';
}

void TestRegister::lineBreakIsRefused()
{
    // The refusal comes before anything is written or launched: no content, no file on disk and no
    // launcher call.
    QFETCH(QString, startDir);
    QVERIFY(!registrationFileContent(RegistrationMode::Register, startDir).has_value());
    const StartupResult result = RegisterStartup(RegistrationMode::Register, startDir);
    QVERIFY(!result.ok);
    QVERIFY(!result.error.isEmpty());
    QVERIFY(!QFile::exists(QStringLiteral("Regtemp.reg")));
    QVERIFY(m_launcher->files.isEmpty());
}

void TestRegister::unwritableFileIsReported()
{
    // A folder in the file's place cannot be replaced by a file.
    QVERIFY(QDir().mkdir(QStringLiteral("Regtemp.reg")));
    const QString startDir = QStringLiteral("C:\\Apps\\Q");
    const StartupResult result = RegisterStartup(RegistrationMode::Register, startDir);
    QVERIFY(!result.ok);
    // The error names the file that could not be written, and the launcher is never reached.
    QVERIFY(result.error.contains(QStringLiteral("Regtemp.reg")));
    QVERIFY(m_launcher->files.isEmpty());
}

void TestRegister::launcherFailureIsReported()
{
    m_launcher->fail = true;
    const QString startDir = QStringLiteral("C:\\Apps\\Q");
    const StartupResult result = RegisterStartup(RegistrationMode::Register, startDir);
    QVERIFY(!result.ok);
    // The launcher's own error text comes back unchanged as the result's error.
    QCOMPARE(result.error, QStringLiteral("cannot start"));
    // The file is still left in place.
    QVERIFY(QFile::exists(QStringLiteral("Regtemp.reg")));
}

void TestRegister::launcherWithoutTheFileStillActs_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("startDir");
    QTest::addColumn<bool>("folderInThePlace");
    QTest::newRow("turning it on") << 1 << "/home/amina" << false;
    QTest::newRow("turning it off") << 0 << "/home/amina" << false;
    // Neither stops a launcher that never reads the file.
    QTest::newRow("a folder where the file would go") << 1 << "/home/amina" << true;
    // A line break would be refused if the file had to be written; since it is not, turning start
    // at login off still goes ahead.
    QTest::newRow("a line break in the folder's name") << 0 << "/home/a\nb" << false;
}

void TestRegister::launcherWithoutTheFileStillActs()
{
    // An autostart entry does not read the file, so none is written: a
    // Windows registry file would only litter the user's folder.
    QFETCH(int, mode);
    QFETCH(QString, startDir);
    QFETCH(bool, folderInThePlace);
    m_launcher->needsFile = false;
    if (folderInThePlace)
        QVERIFY(QDir().mkdir(QStringLiteral("Regtemp.reg")));
    const StartupResult result = RegisterStartup(RegistrationMode(mode), startDir);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(m_launcher->modes, QList<RegistrationMode>{RegistrationMode(mode)});
    // With no folder planted nothing exists at the path afterwards; a planted folder is left as it
    // was.
    QCOMPARE(QFileInfo(QStringLiteral("Regtemp.reg")).isDir(), folderInThePlace);
    QCOMPARE(QFileInfo::exists(QStringLiteral("Regtemp.reg")), folderInThePlace);

    // Skipping the file does not hide failure: the launcher's error still comes back.
    m_launcher->fail = true;
    const StartupResult failed = RegisterStartup(RegistrationMode(mode), startDir);
    QCOMPARE(failed.error, QStringLiteral("cannot start"));
}

void TestRegister::linkInTheFilesPlace()
{
#ifdef Q_OS_UNIX
    // The working folder may be shared, such as /tmp: a link planted there
    // is replaced, and the file it names stays as it was.
    const QString victim = m_env->path(QStringLiteral("someone-elses.txt"));
    QFile f(victim);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("precious");
    f.close();
    QVERIFY(QFile::link(victim, QStringLiteral("Regtemp.reg")));
    const QString startDir = QStringLiteral("C:\\Apps\\Q");
    QVERIFY(RegisterStartup(RegistrationMode::Unregister, startDir).ok);
    QCOMPARE(readAll(victim), QByteArray("precious"));
    // The path now holds a plain file with the unregister content, so the link was replaced rather
    // than written through.
    QVERIFY(!QFileInfo(QStringLiteral("Regtemp.reg")).isSymLink());
    QCOMPARE(readAll(QStringLiteral("Regtemp.reg")), kHeader + "\"Quenrith\"=\"\"\r\n");
#else
    QSKIP("links");
#endif
}

void TestRegister::entryNamesTheRunningProgram_data()
{
    QTest::addColumn<QString>("inWorkingFolder"); // "": no quenrith.exe there; "it", "another", "link"
    QTest::addColumn<bool>("programKnown");
    QTest::addColumn<bool>("namesWorkingFolder"); // else the running program

    QTest::newRow("started from its own folder") << "it" << true << true;
    QTest::newRow("started from another folder") << "" << true << false;
    QTest::newRow("another folder with another quenrith.exe") << "another" << true << false;
#ifdef Q_OS_UNIX
    QTest::newRow("its own folder reached through a link") << "link" << true << true;
#endif
    QTest::newRow("the running program not known") << "" << false << true;
}

// The entry names quenrith.exe in the working folder, as it always did,
// when that is the running program; otherwise the running program itself,
// so that start at login does not name a program that is not there.
void TestRegister::entryNamesTheRunningProgram()
{
    QFETCH(QString, inWorkingFolder);
    QFETCH(bool, programKnown);
    QFETCH(bool, namesWorkingFolder);
    // The running program is an empty file at prog/quenrith.exe inside the environment, outside
    // the working folder.
    QVERIFY(QDir().mkpath(m_env->path(QStringLiteral("prog"))));
    const QString program = m_env->path(QStringLiteral("prog/quenrith.exe"));
    QFile made(program);
    QVERIFY(made.open(QIODevice::WriteOnly));
    made.close();
    const QString here = QDir(m_env->workDir()).filePath(QStringLiteral("quenrith.exe"));
    // The file made here is empty, as the program is, so this row passes only if the two are told
    // apart by which file they are, not by their contents.
    if (inWorkingFolder == u"another") {
        QFile other(here);
        QVERIFY(other.open(QIODevice::WriteOnly));
    } else if (inWorkingFolder == u"link") {
        // Here the working folder's quenrith.exe is a symbolic link to the program, and the
        // expected result counts it as the same program.
        QVERIFY(QFile::link(program, here));
    }
    const QString running = inWorkingFolder == u"it" ? here : program;
    // Copied only for "it", where nothing has been made at that path yet, so QFile::copy, which
    // does not overwrite, succeeds.
    if (inWorkingFolder == u"it")
        QVERIFY(QFile::copy(program, here));
    // An empty program path stands for a launcher that cannot tell which program is running; the
    // entry then falls back to the working folder.
    m_launcher->program = programKnown ? running : QString();
    // Where the separator is a slash this leaves the path unchanged, so the expected value is that
    // path, a backslash and quenrith.exe.
    const QString startDir = QDir::toNativeSeparators(m_env->workDir());

    QVERIFY(RegisterStartup(RegistrationMode::Register, startDir).ok);
    const QString expected =
        namesWorkingFolder ? startDir + QStringLiteral("\\quenrith.exe") : QDir::toNativeSeparators(running);
    const QByteArray bytes = readAll(QStringLiteral("Regtemp.reg"));
    // registrationFileValue parses the written bytes back to the unescaped value, so the
    // comparison is on the path itself rather than its escaped form.
    QCOMPARE(registrationFileValue(bytes).value_or(QStringLiteral("<none>")), expected);
    if (namesWorkingFolder) // the file as it always was
        QCOMPARE(bytes, registrationFileContent(RegistrationMode::Register, startDir).value_or("<refused>"));
}

void TestRegister::valueReadBack_data()
{
    // clang-format off
    QTest::addColumn<QString>("startDir");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("value");
    // An empty program falls back to the start directory plus a backslash and quenrith.exe.
    QTest::newRow("a folder") << "C:\\Apps\\Q" << "" << "C:\\Apps\\Q\\quenrith.exe";
    // Read back, the drive root's value keeps two backslashes in a row: the file's escaping is
    // undone, but the doubled separator is part of the path.
    QTest::newRow("a drive root") << "C:\\" << "" << "C:\\\\quenrith.exe";
    // A given program is used as it stands, whatever its name and whatever the start directory.
    QTest::newRow("a program of another name")
        << "C:\\Work" << "C:\\Apps\\Q\\Quenrith 1.exe" << "C:\\Apps\\Q\\Quenrith 1.exe";
    QTest::newRow("a quote in the name") << "C:\\a\"b" << "" << "C:\\a\"b\\quenrith.exe";
    // clang-format on
}

// The value the registry editor reads from the file is the one meant: what
// the launcher looks for afterwards.
void TestRegister::valueReadBack()
{
    QFETCH(QString, startDir);
    QFETCH(QString, program);
    QFETCH(QString, value);
    // Content is built with the program argument and parsed straight back, so any mismatch between
    // how values are escaped and read shows up here.
    const auto valueFor = [&](RegistrationMode mode) {
        return registrationFileValue(registrationFileContent(mode, startDir, program).value_or("<refused>"));
    };
    QCOMPARE(valueFor(RegistrationMode::Register), std::optional<QString>(value));
    // Unregistering reads back as an empty value, which is distinct from no value at all.
    QCOMPARE(valueFor(RegistrationMode::Unregister), std::optional<QString>(QString()));
    // Mode 2 writes only the header, so there is no value line to read and the result is nullopt.
    QCOMPARE(valueFor(RegistrationMode(2)), std::nullopt);
}

QTEST_GUILESS_MAIN(TestRegister)
#include "tst_register.moc"
