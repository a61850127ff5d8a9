// The XDG autostart entry that stands in for the registry on Linux: its Exec
// quoting (checked by an independent decoder written here), writing and
// removing it, leaving other files alone, failures, and RegisterStartup with
// the platform's own launcher.

#include "core/native_path.h"
#include "startup/autostart.h"
#include "startup/register_startup.h"
#include "tests/common/desktop_exec_reader.h"
#include "tests/common/isolated_env.h"
#include "tests/common/scoped_env.h"
#include "tests/common/small_tmpfs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QtTest/QTest>

#include <memory>
#include <optional>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace quenrith;

namespace {

// The start directory RegisterStartup is given: a Windows one, which the
// autostart entry does not use.
const QString kStartDir = QStringLiteral("C:\\Apps\\Q");

// The raw value of `key` in the [Desktop Entry] group of `text`.
std::optional<QString> entryValue(const QString &text, const QString &key)
{
    // Lines before any group header belong to no group, so inMain starts false; each header line
    // switches it, so a key under [Desktop Action a] that follows the main group is not seen.
    bool inMain = false;
    for (const QString &line : text.split(u'\n')) {
        if (line.startsWith(u'[')) {
            inMain = line == QStringLiteral("[Desktop Entry]");
            continue;
        }
        // The key must be followed directly by '=', so a '# Exec=' comment or a longer key such as
        // 'ExecX=' does not match; only the first matching line counts.
        if (inMain && line.startsWith(key + u'='))
            return line.mid(key.size() + 1);
    }
    // Returned when the group is absent or holds no such key, so callers can tell a missing key
    // from an empty value.
    return std::nullopt;
}

// A file that cannot be opened reads as "<missing>" rather than as empty bytes, so comparing
// against the "empty file" row still fails if the file was removed.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// WriteOnly truncates an existing file; success means the whole buffer was written, not just that
// the open worked.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The table of awkward paths: path and, when given, the exact Exec value.
void awkwardPaths()
{
    // "exec" is the exact text expected after Exec= in the file, with both escaping layers
    // applied: quoting for the command line, then string escaping for the file.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("exec");

    QTest::newRow("plain") << "/usr/bin/quenrith"
                           << R"("/usr/bin/quenrith")";
    QTest::newRow("spaces") << "/opt/My Apps/quenrith"
                            << R"("/opt/My Apps/quenrith")";
    QTest::newRow("leading space in a folder") << "/opt/ a/quenrith"
                                               << R"("/opt/ a/quenrith")";
    // Worked example: the quote is escaped for quoting as \" and string escaping then doubles the
    // backslash, giving \\" in the file.
    QTest::newRow("double quote") << "/opt/a\"b/quenrith"
                                  << R"("/opt/a\\"b/quenrith")";
    QTest::newRow("single quote") << "/home/o'brien/quenrith"
                                  << R"("/home/o'brien/quenrith")";
    QTest::newRow("backslash") << "/opt/a\\b/quenrith"
                               << R"("/opt/a\\\\b/quenrith")";
    QTest::newRow("backslash n is not a line break") << "/opt/a\\nb/quenrith"
                                                     << R"("/opt/a\\\\nb/quenrith")";
    QTest::newRow("trailing backslash") << "/opt/a\\"
                                        << R"("/opt/a\\\\")";
    // $ is reserved inside quotes, so it gets a quoting backslash, which string escaping doubles
    // to \\$.
    QTest::newRow("dollar") << "/opt/$HOME/quenrith"
                            << R"("/opt/\\$HOME/quenrith")";
    // Percent is handled apart from quoting: each % becomes %% with no backslash, so q%f cannot be
    // read as a field code.
    QTest::newRow("percent") << "/opt/100%/q%f"
                             << R"("/opt/100%%/q%%f")";
    QTest::newRow("backslash then percent") << "/opt/\\%u"
                                            << R"("/opt/\\\\%%u")";
    QTest::newRow("backquote") << "/opt/`id`/quenrith"
                               << R"("/opt/\\`id\\`/quenrith")";
    // Inside double quotes these characters need no escape, so the value is the path in quotes and
    // nothing more.
    QTest::newRow("shell characters") << "/opt/a;b&c|d<e>f*g?h#i(j)k~l=m/quenrith"
                                      << R"("/opt/a;b&c|d<e>f*g?h#i(j)k~l=m/quenrith")";
    // Non-ASCII text, including right-to-left script, is written unchanged inside the quotes.
    QTest::newRow("unicode") << QStringLiteral("/home/ʿĀʾisha/قنريث/quenrith")
                             << QStringLiteral("\"/home/ʿĀʾisha/قنريث/quenrith\"");
    QTest::newRow("outside the BMP") << QStringLiteral("/opt/\U0001F4D6 book/quenrith")
                                     << QStringLiteral("\"/opt/\U0001F4D6 book/quenrith\"");
    QTest::newRow("everything at once")
        << "/tmp/a b\"c'd\\e$f%g`h\\\\%$/q"
        // Not a raw string: moc 6.4 misreads a ' inside one.
        << "\"/tmp/a b\\\\\"c'd\\\\\\\\e\\\\$f%%g\\\\`h\\\\\\\\\\\\\\\\%%\\\\$/q\"";
}

} // namespace

// Each test function, and each data row, runs in its own isolated environment set up in init.
class TestAutostart : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        setStartupLauncher(nullptr); // the platform's own, always
        // Tests such as entryWrittenForMode1 expect the autostart folder not to exist at the
        // start, which only holds because every run gets a new environment here.
        m_env = std::make_unique<IsolatedEnv>();
    }
    void cleanup() { m_env.reset(); }

    void decoderRejectsBadValues_data();
    void decoderRejectsBadValues();
    // The same table drives execQuoting, entryWrittenForMode1 and validatorAccepts, so every
    // awkward path is quoted, written to disk and checked by the validator.
    void execQuoting_data() { awkwardPaths(); }
    void execQuoting();
    void randomPathsRoundTrip();
    void wholeEntryText();
    void controlCharactersAreRefused_data();
    void controlCharactersAreRefused();
    void directoryFollowsTheEnvironment();
    void entryWrittenForMode1_data() { awkwardPaths(); }
    void entryWrittenForMode1();
    void homeNotText_data();
    void homeNotText();
    void validatorAccepts_data() { awkwardPaths(); }
    void validatorAccepts();
    void defaultIsTheRunningProgram();
    void symlinkedExecutableIsResolved();
    void secondWriteReplacesOurEntry();
    void mode0RemovesTheEntry();
    void foreignEntryIsLeftAlone_data();
    void foreignEntryIsLeftAlone();
    void otherModesDoNothing_data();
    void otherModesDoNothing();
    void folderThatIsAFileIsReported();
    void readOnlyFolderIsReported();
    void registerStartupWithThePlatformLauncher();
    void registerStartupReportsAutostartFailure();
    void turningOffWithoutTheRegistrationFile();
    void fullDiskKeepsTheEntry();

private:
    // The launcher under test, naming its entry "quenrith".
    static XdgAutostartLauncher launcherFor(const QString &path)
    {
        // The name "quenrith" makes the entry file quenrith.desktop, which is what entryFile
        // expects.
        return XdgAutostartLauncher(path, QStringLiteral("quenrith"));
    }
    // Recomputed on each call, since the autostart folder depends on the environment at the moment
    // of the call.
    static QString entryFile() { return autostartDirectory() + QStringLiteral("/quenrith.desktop"); }

    std::unique_ptr<IsolatedEnv> m_env;
};

void TestAutostart::decoderRejectsBadValues_data()
{
    // The test's own decoder must not accept everything.
    QTest::addColumn<QString>("raw");
    QTest::newRow("unknown string escape") << R"("/a\b")";
    QTest::newRow("quote not closed") << R"("/a\\")";
    QTest::newRow("bare dollar in quotes") << R"("/a$b")";
    QTest::newRow("bare backquote in quotes") << R"("/a`b")";
    // Outside quotes a reserved character such as $ is refused outright.
    QTest::newRow("unquoted reserved") << R"(/a$b)";
    // A field code inside quotes is still a field code, so the decoder refuses it rather than
    // reading it as text.
    QTest::newRow("field code") << R"("/a%f")";
    QTest::newRow("lone percent at end") << R"("/a%")";
}

void TestAutostart::decoderRejectsBadValues()
{
    QFETCH(QString, raw);
    // decodeExec gives nullopt for a value it refuses; each row here must be refused.
    QVERIFY(!decodeExec(raw).has_value());
}

void TestAutostart::execQuoting()
{
    QFETCH(QString, path);
    QFETCH(QString, exec);
    const QString quoted = desktopExecQuote(path);
    QCOMPARE(quoted, exec);
    // The quoted form must decode back to one argument equal to the path; "<undecodable>" makes a
    // refusal show in the failure message.
    QCOMPARE(decodeExec(quoted).value_or(QStringList{QStringLiteral("<undecodable>")}), QStringList{path});
}

void TestAutostart::randomPathsRoundTrip()
{
    // A small fixed-seed fuzz over the characters that matter.
    const QString alphabet = QStringLiteral("/ab \"'\\$%`;&|<>*?#()~=ـé\u00A0قنريث");
    // A fixed seed gives the same 3000 paths on every run, so a failure can be repeated.
    QRandomGenerator rng(20240611);
    for (int n = 0; n < 3000; ++n) {
        QString path = QStringLiteral("/");
        // The upper bound is exclusive, so each path has 1 to 23 random characters after the
        // leading slash.
        const int len = rng.bounded(1, 24);
        for (int i = 0; i < len; ++i)
            path += alphabet[rng.bounded(int(alphabet.size()))];
        if (rng.bounded(8) == 0)
            path += QStringLiteral("\U0001F4D6");
        const std::optional<QString> text = autostartEntryText(path);
        // None of the alphabet's characters is a control character, so every generated path must
        // be accepted; the path is printed on failure.
        QVERIFY2(text, qPrintable(path));
        const std::optional<QString> raw = entryValue(*text, QStringLiteral("Exec"));
        QVERIFY2(raw, qPrintable(path));
        QCOMPARE(decodeExec(*raw).value_or(QStringList{QStringLiteral("<undecodable>")}), QStringList{path});
        // TryExec is a plain string: only the backslash is escaped.
        const std::optional<QString> tryExec = entryValue(*text, QStringLiteral("TryExec"));
        QVERIFY2(tryExec, qPrintable(path));
        // Worked example: path /a\b is written TryExec=/a\\b, and collapsing each doubled
        // backslash gives /a\b back.
        QCOMPARE(QString(*tryExec).replace(QStringLiteral("\\\\"), QStringLiteral("\\")), path);
    }
}

void TestAutostart::wholeEntryText()
{
    // TryExec holds the bare path while Exec holds it quoted; the last key is the marker that
    // later tests rely on to recognize the program's own entry.
    QCOMPARE(autostartEntryText(QStringLiteral("/opt/Q Q/quenrith")).value_or(QStringLiteral("<refused>")),
             QStringLiteral("[Desktop Entry]\n"
                            "Type=Application\n"
                            "Name=Quenrith\n"
                            "Comment=Shows one saying at a time\n"
                            "TryExec=/opt/Q Q/quenrith\n"
                            "Exec=\"/opt/Q Q/quenrith\"\n"
                            "Icon=quenrith\n"
                            "Terminal=false\n"
                            "X-GNOME-Autostart-enabled=true\n"
                            "X-Quenrith-Autostart=true\n"));
}

void TestAutostart::controlCharactersAreRefused_data()
{
    // clang-format off
    QTest::addColumn<QString>("path");
    // Written unchecked, the line break would start a second Exec line in the entry.
    QTest::newRow("LF") << "/opt/a\nExec=/bin/evil";
    QTest::newRow("CR") << "/opt/a\rb";
    QTest::newRow("tab") << "/opt/a\tb";
    QTest::newRow("NUL") << QString(QStringLiteral("/opt/a") + QChar(0) + QStringLiteral("b"));
    QTest::newRow("DEL") << "/opt/a\x7F" "b";
    QTest::newRow("C1 next line") << QString(QStringLiteral("/opt/a") + QChar(0x85) + QStringLiteral("b"));
    // A lone surrogate has no valid UTF-8 form, so it could not be written as text.
    QTest::newRow("lone surrogate") << QString(QStringLiteral("/opt/a") + QChar(0xD800) + QStringLiteral("b"));
    QTest::newRow("empty") << QString();
    // clang-format on
}

void TestAutostart::controlCharactersAreRefused()
{
    QFETCH(QString, path);
    // The check and the text builder must agree: a path that fails isExecSafePath yields no entry
    // text.
    QVERIFY(!isExecSafePath(path));
    QVERIFY(!autostartEntryText(path).has_value());

    // The launcher is built with the bad path and must report the failure through ok and a
    // non-empty error.
    auto launcher = launcherFor(path);
    const StartupResult result =
        launcher.launch(QStringLiteral("C:\\Apps\\Q\\Regtemp.reg"), RegistrationMode::Register);
    QVERIFY(!result.ok);
    QVERIFY(!result.error.isEmpty());
    QVERIFY(!QFileInfo::exists(entryFile()));
    QVERIFY(!QFileInfo::exists(autostartDirectory())); // nothing at all was made
}

void TestAutostart::directoryFollowsTheEnvironment()
{
    // In test mode Qt keeps to the isolated home.
    QVERIFY(autostartDirectory().startsWith(m_env->root() + u'/'));
    QVERIFY(autostartDirectory().endsWith(QStringLiteral("/autostart")));

    // As the real program sees it: XDG_CONFIG_HOME, else ~/.config, looked
    // up at every call.
    QStandardPaths::setTestModeEnabled(false);
    // The guard turns test mode back on when the function returns, including early returns from a
    // failed QCOMPARE.
    const auto testMode = qScopeGuard([] { QStandardPaths::setTestModeEnabled(true); });
    ScopedEnv vars;
    // The isolated environment's starting variables give config/autostart under its root.
    QCOMPARE(autostartDirectory(), m_env->path(QStringLiteral("config/autostart")));
    vars.set("XDG_CONFIG_HOME", m_env->path(QStringLiteral("other")).toLocal8Bit());
    QCOMPARE(autostartDirectory(), m_env->path(QStringLiteral("other/autostart")));
    vars.unset("XDG_CONFIG_HOME");
    // With XDG_CONFIG_HOME unset the lookup falls back to .config under HOME, which is the
    // isolated root here.
    QCOMPARE(autostartDirectory(), m_env->path(QStringLiteral(".config/autostart")));
#ifndef Q_OS_WIN
    // A relative folder would land in the working folder: ignored.
    vars.set("XDG_CONFIG_HOME", "config-here");
    // A relative XDG_CONFIG_HOME is treated as if unset, giving the same .config fallback.
    QCOMPARE(autostartDirectory(), m_env->path(QStringLiteral(".config/autostart")));
    QString fromAccount;
    {
        // Only the name: the account's real home is not opened from a test.
        const ScopedEnv relativeHome{{"HOME", "home-here"}};
        fromAccount = autostartDirectory();
    }
    // With a relative HOME the result must still be absolute and built from neither relative
    // value.
    QVERIFY2(fromAccount.startsWith(u'/') && !fromAccount.contains(QStringLiteral("-here")),
             qPrintable(fromAccount));
#endif
}

void TestAutostart::entryWrittenForMode1()
{
    QFETCH(QString, path);
    QFETCH(QString, exec);
    QVERIFY(!QFileInfo::exists(autostartDirectory())); // made on demand

    auto launcher = launcherFor(path);
    QCOMPARE(launcher.entryPath(), entryFile());
    const StartupResult result =
        launcher.launch(QStringLiteral("C:\\Apps\\Q\\Regtemp.reg"), RegistrationMode::Register);
    QVERIFY2(result.ok, qPrintable(result.error));

    const QString text = QString::fromUtf8(readAll(entryFile()));
    QCOMPARE(text, autostartEntryText(path).value_or(QString()));
    const std::optional<QString> raw = entryValue(text, QStringLiteral("Exec"));
    QVERIFY(raw);
    QCOMPARE(*raw, exec);
    QCOMPARE(decodeExec(*raw).value_or(QStringList()), QStringList{path});
    QCOMPARE(entryValue(text, QStringLiteral("Type")).value_or(QString()), QStringLiteral("Application"));
    QCOMPARE(entryValue(text, QStringLiteral("X-Quenrith-Autostart")).value_or(QString()), QStringLiteral("true"));
}

// A home or config folder whose name is not text: the entry goes into
// that folder, by its bytes, and nowhere else.
void TestAutostart::homeNotText_data()
{
    // clang-format off
    QTest::addColumn<QByteArray>("home");      // under the scratch folder
    QTest::addColumn<QByteArray>("configHome"); // empty: unset
    QTest::addColumn<QByteArray>("entryFolder");

    // 0xff is not valid UTF-8, so this folder name cannot round-trip through text.
    QTest::newRow("home") << QByteArray("h\xff") << QByteArray() << QByteArray("h\xff/.config/autostart");
    // 0xe9 alone is not valid UTF-8 either; here only the config folder's name is affected.
    QTest::newRow("config home") << QByteArray("h") << QByteArray("c\xe9") << QByteArray("c\xe9/autostart");
    // clang-format on
}

void TestAutostart::homeNotText()
{
#ifndef Q_OS_LINUX
    QSKIP("names are text on this system");
#else
    QFETCH(QByteArray, home);
    QFETCH(QByteArray, configHome);
    QFETCH(QByteArray, entryFolder);
    // encodeName gives the root's bytes so the non-text part can be appended as raw bytes.
    const QByteArray root = QFile::encodeName(m_env->root()) + '/';
    // mkdir takes the raw bytes, making a folder whose name QString cannot hold exactly; 0 means
    // it succeeded.
    QCOMPARE(::mkdir(root + home, 0700), 0);
    if (!configHome.isEmpty())
        QCOMPARE(::mkdir(root + configHome, 0700), 0);
    QStandardPaths::setTestModeEnabled(false);
    const auto testMode = qScopeGuard([] { QStandardPaths::setTestModeEnabled(true); });
    const ScopedEnv vars{{"HOME", root + home},
                         {"XDG_CONFIG_HOME", configHome.isEmpty() ? QByteArray() : root + configHome}};

    XdgAutostartLauncher launcher(QStringLiteral("/opt/quenrith/quenrith"), QStringLiteral("quenrith"));
    const QByteArray entry = root + entryFolder + "/quenrith.desktop";
    // pathFromNative must map the raw bytes to a QString that entryPath reproduces exactly.
    QCOMPARE(launcher.entryPath(), pathFromNative(root + entryFolder) + QStringLiteral("/quenrith.desktop"));
    StartupResult result = launcher.launch(QString(), RegistrationMode::Register);
    QVERIFY2(result.ok, qPrintable(result.error));
    struct stat st {};
    // stat with the raw bytes shows the entry is a regular file at exactly that byte path.
    QVERIFY(::stat(entry.constData(), &st) == 0 && S_ISREG(st.st_mode));
    // Nothing beside it under the name Qt decodes it to.
    QVERIFY(!QFileInfo::exists(QFile::decodeName(root + (configHome.isEmpty() ? home : configHome))));
    result = launcher.launch(QString(), RegistrationMode::Unregister);
    QVERIFY2(result.ok, qPrintable(result.error));
    // After Unregister, stat at the same raw path must fail, so removal also reached the right
    // file.
    QVERIFY(::stat(entry.constData(), &st) != 0);
#endif
}

void TestAutostart::validatorAccepts()
{
    QFETCH(QString, path);
    // Skipped, not failed, when the tool is missing.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (tool.isEmpty())
        QSKIP("desktop-file-validate is not installed (Debian package desktop-file-utils)");

    auto launcher = launcherFor(path);
    const StartupResult result = launcher.launch(QString(), RegistrationMode::Register);
    QVERIFY2(result.ok, qPrintable(result.error));

    QProcess validate;
    // Merged channels make warnings printed on stderr count toward the output check below.
    validate.setProcessChannelMode(QProcess::MergedChannels);
    validate.start(tool, {entryFile()});
    // A hung validator fails the test after 30 seconds rather than blocking it.
    QVERIFY(validate.waitForFinished(30000));
    const QByteArray output = validate.readAll();
    QVERIFY2(validate.exitStatus() == QProcess::NormalExit && validate.exitCode() == 0, output.constData());
    // Warnings and hints are printed too; there must be none.
    QVERIFY2(output.trimmed().isEmpty(), output.constData());
}

void TestAutostart::defaultIsTheRunningProgram()
{
    // A default-built launcher names its entry after the running program's file and points Exec at
    // that program.
    XdgAutostartLauncher launcher;
    const QString name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    QCOMPARE(autostartApplicationName(), name);
    QCOMPARE(launcher.entryPath(), autostartDirectory() + u'/' + name + QStringLiteral(".desktop"));

    const StartupResult result = launcher.launch(QString(), RegistrationMode::Register);
    QVERIFY2(result.ok, qPrintable(result.error));
    const QString text = QString::fromUtf8(readAll(launcher.entryPath()));
    const QString expected = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    // canonicalFilePath is empty for a missing file, and an empty path is not absolute, so this
    // keeps the compare below from passing on two empty values.
    QVERIFY(QFileInfo(expected).isAbsolute());
    QCOMPARE(decodeExec(entryValue(text, QStringLiteral("Exec")).value_or(QString())).value_or(QStringList()),
             QStringList{expected});
}

void TestAutostart::symlinkedExecutableIsResolved()
{
#ifdef Q_OS_UNIX
    // The folder name has a space and a $ so the resolved path also exercises quoting.
    QVERIFY(QDir().mkpath(m_env->path(QStringLiteral("real $dir"))));
    const QString real = m_env->path(QStringLiteral("real $dir/quenrith"));
    QVERIFY(writeFile(real, "#!/bin/sh\n"));
    QVERIFY(QFile::link(real, m_env->path(QStringLiteral("link"))));

    // Relative to the working directory, through a link.
    auto launcher = launcherFor(QStringLiteral("../link"));
    QVERIFY(launcher.launch(QString(), RegistrationMode::Register).ok);
    const QString text = QString::fromUtf8(readAll(entryFile()));
    QCOMPARE(decodeExec(entryValue(text, QStringLiteral("Exec")).value_or(QString())).value_or(QStringList()),
             QStringList{QFileInfo(real).canonicalFilePath()});
#else
    QSKIP("symbolic links are a Unix matter here");
#endif
}

void TestAutostart::secondWriteReplacesOurEntry()
{
    QVERIFY(launcherFor(QStringLiteral("/opt/one/quenrith")).launch(QString(), RegistrationMode::Register).ok);
    // A desktop's settings tool may add keys to our entry; it stays ours.
    QFile f(entryFile());
    QVERIFY(f.open(QIODevice::Append));
    f.write("Hidden=true\n");
    f.close();
    // Hidden=true was appended after the marker, so the entry is still recognized and the second
    // write replaces the whole file, dropping the added key.
    QVERIFY(launcherFor(QStringLiteral("/opt/two/quenrith")).launch(QString(), RegistrationMode::Register).ok);
    QCOMPARE(QString::fromUtf8(readAll(entryFile())),
             autostartEntryText(QStringLiteral("/opt/two/quenrith")).value_or(QString()));
}

void TestAutostart::mode0RemovesTheEntry()
{
    auto launcher = launcherFor(QStringLiteral("/opt/q/quenrith"));
    QVERIFY(launcher.launch(QString(), RegistrationMode::Register).ok);
    QVERIFY(QFileInfo::exists(entryFile()));
    StartupResult result = launcher.launch(QString(), RegistrationMode::Unregister);
    QVERIFY2(result.ok, qPrintable(result.error));
    QVERIFY(!QFileInfo::exists(entryFile()));
    // Nothing left to remove is no failure; nor is a missing folder.
    QVERIFY(launcher.launch(QString(), RegistrationMode::Unregister).ok);
    // Removes the autostart folder itself so the last call meets no folder at all.
    QVERIFY(QDir(autostartDirectory()).removeRecursively());
    QVERIFY(launcher.launch(QString(), RegistrationMode::Unregister).ok);
}

void TestAutostart::foreignEntryIsLeftAlone_data()
{
    // clang-format off
    QTest::addColumn<QByteArray>("content");
    // No marker at all: a file with the same name written by something else.
    QTest::newRow("someone else's entry")
        << QByteArray("[Desktop Entry]\nType=Application\nName=Quenrith\nExec=/usr/bin/quenrith\n");
    // The marker must be true, not just present.
    QTest::newRow("marker set to false")
        << QByteArray("[Desktop Entry]\nType=Application\nExec=/x\nX-Quenrith-Autostart=false\n");
    // The marker counts only inside the [Desktop Entry] group.
    QTest::newRow("marker in another group")
        << QByteArray("[Desktop Entry]\nType=Application\nExec=/x\n[Desktop Action a]\nX-Quenrith-Autostart=true\n");
    // A commented-out marker is not a marker.
    QTest::newRow("marker in a comment")
        << QByteArray("[Desktop Entry]\n# X-Quenrith-Autostart=true\nType=Application\nExec=/x\n");
    QTest::newRow("empty file") << QByteArray();
    // clang-format on
}

void TestAutostart::foreignEntryIsLeftAlone()
{
    QFETCH(QByteArray, content);
    QVERIFY(QDir().mkpath(autostartDirectory()));
    // The entry file is created directly, in the place our own entry would take.
    QVERIFY(writeFile(entryFile(), content));
    auto launcher = launcherFor(QStringLiteral("/opt/q/quenrith"));

    StartupResult result = launcher.launch(QString(), RegistrationMode::Unregister);
    QVERIFY(!result.ok);
    // The error names the file that blocked the operation, and the file keeps every byte.
    QVERIFY2(result.error.contains(QStringLiteral("quenrith.desktop")), qPrintable(result.error));
    QCOMPARE(readAll(entryFile()), content);

    // Registering does not overwrite it either.
    result = launcher.launch(QString(), RegistrationMode::Register);
    QVERIFY(!result.ok);
    QVERIFY(!result.error.isEmpty());
    QCOMPARE(readAll(entryFile()), content);

#ifdef Q_OS_UNIX
    // A link in the entry's place is not ours either, nor what it points at.
    const QString target = m_env->path(QStringLiteral("target.desktop"));
    QVERIFY(QFile::rename(entryFile(), target));
    // The link's target holds the same foreign content, so the launcher must neither follow the
    // link nor replace the link itself.
    QVERIFY(QFile::link(target, entryFile()));
    QVERIFY(!launcher.launch(QString(), RegistrationMode::Register).ok);
    QVERIFY(!launcher.launch(QString(), RegistrationMode::Unregister).ok);
    QVERIFY(QFileInfo(entryFile()).isSymLink());
    QCOMPARE(readAll(target), content);
#endif
}

void TestAutostart::otherModesDoNothing_data()
{
    QTest::addColumn<int>("mode");
    // Values other than Register and Unregister, including negative and out-of-range ones, are
    // cast in directly.
    QTest::newRow("2") << 2;
    QTest::newRow("-1") << -1;
    QTest::newRow("255") << 255;
}

void TestAutostart::otherModesDoNothing()
{
    QFETCH(int, mode);
    auto launcher = launcherFor(QStringLiteral("/opt/q/quenrith"));
    // Such modes report success yet create nothing, not even the autostart folder.
    QVERIFY(launcher.launch(QString(), RegistrationMode(mode)).ok);
    QVERIFY(!QFileInfo::exists(autostartDirectory()));

    // Nor do they touch an entry that is there.
    QVERIFY(launcher.launch(QString(), RegistrationMode::Register).ok);
    const QByteArray before = readAll(entryFile());
    QVERIFY(launcher.launch(QString(), RegistrationMode(mode)).ok);
    // And they leave an existing entry byte for byte as it was.
    QCOMPARE(readAll(entryFile()), before);
}

void TestAutostart::folderThatIsAFileIsReported()
{
    // A plain file where the folder should be: it cannot be made, and the
    // file stays as it was.
    QVERIFY(QDir().mkpath(QFileInfo(autostartDirectory()).path()));
    QVERIFY(writeFile(autostartDirectory(), "not a folder"));
    auto launcher = launcherFor(QStringLiteral("/opt/q/quenrith"));
    const StartupResult result = launcher.launch(QString(), RegistrationMode::Register);
    QVERIFY(!result.ok);
    // The error names the folder that could not be made.
    QVERIFY2(result.error.contains(QStringLiteral("autostart")), qPrintable(result.error));
    QCOMPARE(readAll(autostartDirectory()), QByteArray("not a folder"));
    // There is no entry, so there is nothing to remove.
    QVERIFY(launcher.launch(QString(), RegistrationMode::Unregister).ok);

    // A folder where the entry should be cannot be written or removed.
    QVERIFY(QFile::remove(autostartDirectory()));
    // mkpath makes the autostart folder and a folder named quenrith.desktop inside it.
    QVERIFY(QDir().mkpath(entryFile()));
    QVERIFY(!launcher.launch(QString(), RegistrationMode::Register).ok);
    QVERIFY(!launcher.launch(QString(), RegistrationMode::Unregister).ok);
    QVERIFY(QFileInfo(entryFile()).isDir());
}

void TestAutostart::readOnlyFolderIsReported()
{
#ifdef Q_OS_UNIX
    // Root is not bound by the folder's permission bits, so the test cannot fail as expected
    // there.
    if (::geteuid() == 0)
        QSKIP("root may write into a read-only folder");
    auto launcher = launcherFor(QStringLiteral("/opt/q/quenrith"));
    QVERIFY(launcher.launch(QString(), RegistrationMode::Register).ok);
    QFile dir(autostartDirectory());
    const auto perms = dir.permissions();
    // The entry file stays writable; only the folder loses its write bit, so the Register failure
    // below shows that writing needs the folder itself to be writable.
    QVERIFY(dir.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // Restores the folder's permissions at return so the environment can be deleted afterwards.
    const auto restore = qScopeGuard([&] { dir.setPermissions(perms); });

    StartupResult result = launcher.launch(QString(), RegistrationMode::Register);
    QVERIFY(!result.ok);
    QVERIFY2(result.error.contains(QStringLiteral("quenrith.desktop")), qPrintable(result.error));
    result = launcher.launch(QString(), RegistrationMode::Unregister);
    QVERIFY(!result.ok);
    // Unlinking a file needs write access to its folder, so removal fails too and the entry stays.
    QVERIFY2(result.error.contains(QStringLiteral("removed")), qPrintable(result.error));
    QVERIFY(QFileInfo::exists(entryFile()));
#else
    QSKIP("Unix permissions");
#endif
}

void TestAutostart::registerStartupWithThePlatformLauncher()
{
#ifdef Q_OS_WIN
    QSKIP("Windows uses the registry editor");
#else
    // The autostart entry only: no Windows registry file in the working
    // folder, whatever the mode.
    const QString entry = XdgAutostartLauncher().entryPath();
    const QString regFile = m_env->workDir() + QStringLiteral("/Regtemp.reg");

    StartupResult result = RegisterStartup(RegistrationMode::Register, kStartDir);
    QVERIFY2(result.ok, qPrintable(result.error));
    QVERIFY(QFileInfo(entry).isFile());
    const QString text = QString::fromUtf8(readAll(entry));
    QCOMPARE(decodeExec(entryValue(text, QStringLiteral("Exec")).value_or(QString())).value_or(QStringList()),
             QStringList{QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath()});

    // Another mode leaves the entry.
    result = RegisterStartup(RegistrationMode(2), kStartDir);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(QString::fromUtf8(readAll(entry)), text);

    result = RegisterStartup(RegistrationMode::Unregister, kStartDir);
    QVERIFY2(result.ok, qPrintable(result.error));
    QVERIFY(!QFileInfo::exists(entry));
    QVERIFY(!QFileInfo::exists(regFile));
    // The working folder must be fully empty, hidden files included, after register, other-mode
    // and unregister.
    QCOMPARE(QDir(m_env->workDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
#endif
}

void TestAutostart::registerStartupReportsAutostartFailure()
{
#ifdef Q_OS_WIN
    QSKIP("Windows uses the registry editor");
#else
    QVERIFY(QDir().mkpath(QFileInfo(autostartDirectory()).path()));
    // The autostart folder's name is taken by a file, so the entry cannot be written.
    QVERIFY(writeFile(autostartDirectory(), "not a folder"));
    const StartupResult result = RegisterStartup(RegistrationMode::Register, kStartDir);
    QVERIFY(!result.ok);
    QVERIFY(!result.error.isEmpty());
    // A failed autostart write must not leave a registry file behind instead.
    QVERIFY(!QFileInfo::exists(m_env->workDir() + QStringLiteral("/Regtemp.reg")));
#endif
}

void TestAutostart::turningOffWithoutTheRegistrationFile()
{
#ifdef Q_OS_WIN
    QSKIP("Windows uses the registry editor");
#else
    QVERIFY(RegisterStartup(RegistrationMode::Register, kStartDir).ok);
    const QString entry = XdgAutostartLauncher().entryPath();
    QVERIFY(QFileInfo(entry).isFile());
    // A folder, or a working folder whose name the registration file could
    // not hold, does not stand in the way: the entry is still removed.
    const QString regFile = m_env->workDir() + QStringLiteral("/Regtemp.reg");
    // A folder named Regtemp.reg takes the file's place, and the start folder below has a line
    // break in its name.
    QVERIFY(QDir().mkdir(regFile));
    const StartupResult result = RegisterStartup(RegistrationMode::Unregister, QStringLiteral("/home/a\nb"));
    // Unregister still succeeds, and the entry is gone.
    QVERIFY2(result.ok, qPrintable(result.error));
    QVERIFY(!QFileInfo::exists(entry));
    // The folder in the registry file's place is left untouched.
    QVERIFY(QFileInfo(regFile).isDir());
#endif
}

void TestAutostart::fullDiskKeepsTheEntry()
{
#ifdef Q_OS_WIN
    QSKIP("Windows uses the registry editor");
#else
    // A small filesystem is mounted at the autostart folder; fill uses up its free space.
    QUENRITH_SMALL_TMPFS(fs, autostartDirectory(), 64);
    QVERIFY(fs.fill());
    auto launcher = launcherFor(QStringLiteral("/opt/q/quenrith"));
    // No empty entry on a full disk, so a later change still knows it.
    StartupResult result = launcher.launch(QString(), RegistrationMode::Register);
    QVERIFY(!result.ok);
    QVERIFY2(result.error.contains(QStringLiteral("No space left")), qPrintable(result.error));
    // The failed write leaves no file at all, not an empty or partial one.
    QVERIFY(!QFileInfo::exists(entryFile()));

    // The file named filler holds the space fill took; removing it frees room for a write.
    QVERIFY(QFile::remove(autostartDirectory() + QStringLiteral("/filler")));
    QVERIFY(launcher.launch(QString(), RegistrationMode::Register).ok);
    const QByteArray ours = readAll(entryFile());
    QVERIFY(fs.fill());
    result = launcher.launch(QString(), RegistrationMode::Register);
    QVERIFY(!result.ok);
    // A failed rewrite keeps the earlier entry byte for byte, so the old text is never truncated
    // before the new text is safely written.
    QCOMPARE(readAll(entryFile()), ours);
    // Removing needs no room.
    QVERIFY(launcher.launch(QString(), RegistrationMode::Unregister).ok);
    QVERIFY(!QFileInfo::exists(entryFile()));
#endif
}

// A QCoreApplication is enough, and it is needed for applicationFilePath; the .moc include is
// required because TestAutostart declares Q_OBJECT in this source file.
QTEST_GUILESS_MAIN(TestAutostart)
#include "tst_autostart.moc"
