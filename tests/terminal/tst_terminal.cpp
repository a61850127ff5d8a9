// The command line and the terminal mode: which options mean what, and what
// --print writes, to stdout and stderr, with which exit code.

#include "command_line.h"
#include "isolated_env.h"
#include "print_mode.h"
#include "tip_list.h"

#include <QFile>
#include <QtTest/QTest>

#include <cstdio>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace quenrith;

namespace {

using Mode = CommandLine::Mode;

// A FILE* that can be read back.
class Capture
{
public:
    Capture() : m_file(std::tmpfile()) {}
    ~Capture()
    {
        if (m_file)
            std::fclose(m_file);
    }
    std::FILE *file() const { return m_file; }
    QString text() const
    {
        std::fflush(m_file);
        std::rewind(m_file);
        QByteArray bytes;
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, m_file)) > 0)
            bytes.append(buf, qsizetype(n));
        return QString::fromUtf8(bytes);
    }

private:
    std::FILE *m_file;
};

const QByteArray kThree = "First.$Src 1*Narrator 1\r\n"
                          "\r\n"
                          "  \r\n"
                          "Second.$Src 2*Narrator 2\r\n"
                          "Third, no source\r\n";

} // namespace

Q_DECLARE_METATYPE(CommandLine::Mode)

class TestTerminal : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void errorBeforeToolkit_data();
    void errorBeforeToolkit();
    void printedTips_data();
    void printedTips();
    void run_data();
    void run();
    void writeFailureIsReported();
    void readerGoneEndsQuietly_data();
    void readerGoneEndsQuietly();
};

void TestTerminal::parse_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<bool>("all");
    QTest::addColumn<QString>("collection");

    QTest::newRow("nothing: the window") << QStringList{} << Mode::Window << false << "";
    QTest::newRow("--collection: the window") << QStringList{"--collection", "a.dat"} << Mode::Window << false << "a.dat";
    QTest::newRow("--collection=FILE") << QStringList{"--collection=b c.dat"} << Mode::Window << false << "b c.dat";
    QTest::newRow("--print") << QStringList{"--print"} << Mode::Print << false << "";
    QTest::newRow("--print --all") << QStringList{"--print", "--all"} << Mode::Print << true << "";
    QTest::newRow("--all --print, any order") << QStringList{"--all", "--print"} << Mode::Print << true << "";
    QTest::newRow("--print with a collection")
        << QStringList{"--print", "--collection", "x.dat"} << Mode::Print << false << "x.dat";
    QTest::newRow("--help") << QStringList{"--help"} << Mode::Help << false << "";
    QTest::newRow("-h") << QStringList{"-h"} << Mode::Help << false << "";
    QTest::newRow("--help wins over --print") << QStringList{"--print", "--help"} << Mode::Help << false << "";
    QTest::newRow("--version") << QStringList{"--version"} << Mode::Version << false << "";
    QTest::newRow("-v") << QStringList{"-v"} << Mode::Version << false << "";
    QTest::newRow("unknown option") << QStringList{"--prnt"} << Mode::Error << false << "";
    QTest::newRow("--all alone") << QStringList{"--all"} << Mode::Error << true << "";
    QTest::newRow("--collection without a file") << QStringList{"--collection"} << Mode::Error << false << "";
    QTest::newRow("--collection empty") << QStringList{"--collection="} << Mode::Error << false << "";
    QTest::newRow("--collection twice")
        << QStringList{"--collection", "a", "--collection", "b"} << Mode::Error << false << "";
    QTest::newRow("a stray argument") << QStringList{"hadith.dat"} << Mode::Error << false << "";
    // Qt's own options are taken by the application object before a second
    // parse; the first one only has to tell the terminal modes apart.
    QTest::newRow("Qt's -platform before Qt has taken it")
        << QStringList{"-platform", "offscreen"} << Mode::Error << false << "";
}

void TestTerminal::parse()
{
    QFETCH(QStringList, args);
    QFETCH(Mode, mode);
    QFETCH(bool, all);
    QFETCH(QString, collection);

    args.prepend(QStringLiteral("quenrith"));
    const CommandLine cl = ParseCommandLine(args);
    QCOMPARE(cl.mode, mode);
    if (mode == Mode::Error) {
        QVERIFY(!cl.error.isEmpty());
        return;
    }
    QVERIFY(cl.error.isEmpty());
    QCOMPARE(cl.all, all);
    QCOMPARE(cl.collection, collection);
}

void TestTerminal::errorBeforeToolkit_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("stands");

    QTest::newRow("a misspelt long option") << QStringList{"--prnt"} << true;
    QTest::newRow("a stray file name") << QStringList{"hadith.dat"} << true;
    QTest::newRow("--all alone") << QStringList{"--all"} << true;
    QTest::newRow("maybe the toolkit's -platform") << QStringList{"-platform", "xcb", "--bogus"} << false;
    QTest::newRow("maybe the toolkit's -reverse") << QStringList{"-reverse"} << false;
    QTest::newRow("a lone dash is a name") << QStringList{"-"} << true;
}

void TestTerminal::errorBeforeToolkit()
{
    QFETCH(QStringList, args);
    QFETCH(bool, stands);
    args.prepend(QStringLiteral("quenrith"));
    QCOMPARE(ParseCommandLine(args).mode, Mode::Error);
    QCOMPARE(ErrorStandsBeforeToolkit(args), stands);
}

void TestTerminal::printedTips_data()
{
    QTest::addColumn<bool>("all");
    QTest::addColumn<int>("pick");
    QTest::addColumn<QString>("expected");

    QTest::newRow("all, blank lines skipped")
        << true << 0
        << "First.\nNarrated by Narrator 1 (Src 1)\n\nSecond.\nNarrated by Narrator 2 (Src 2)\n\n"
           "Third, no source\n";
    QTest::newRow("the first") << false << 1 << "First.\nNarrated by Narrator 1 (Src 1)\n";
    QTest::newRow("the second counts past blank lines")
        << false << 2 << "Second.\nNarrated by Narrator 2 (Src 2)\n";
    QTest::newRow("the last") << false << 3 << "Third, no source\n";
    QTest::newRow("past the end") << false << 4 << "";
}

void TestTerminal::printedTips()
{
    QFETCH(bool, all);
    QFETCH(int, pick);
    QFETCH(QString, expected);
    const TipList list = TipList::fromBytes(kThree);
    QCOMPARE(PrintableCount(list), 3);
    QCOMPARE(PrintedTips(list, all, pick), expected);
}

void TestTerminal::run_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("programCopy"); // hadith.dat beside the program; null: none
    QTest::addColumn<float>("random");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err"); // a regular expression

    QTest::newRow("one at random: the lowest pick")
        << QStringList{"--print"} << kThree << 0.0f << 0 << "First.\nNarrated by Narrator 1 (Src 1)\n" << "^$";
    QTest::newRow("one at random: the highest pick")
        << QStringList{"--print"} << kThree << 0.99f << 0 << "Third, no source\n" << "^$";
    QTest::newRow("all") << QStringList{"--print", "--all"} << QByteArray("A$s*n\r\nB\r\n") << 0.5f << 0
                         << "A\nNarrated by n (s)\n\nB\n" << "^$";
    QTest::newRow("UTF-8 Arabic comes out as UTF-8")
        << QStringList{"--print"} << QByteArray("\xD9\x82\xD9\x84$\xD9\x85*\xD8\xB9\r\n") << 0.0f << 0
        << QStringLiteral("قل\nNarrated by ع (م)\n") << "^$";
    QTest::newRow("Windows-1252 comes out as UTF-8")
        << QStringList{"--print"} << QByteArray("Caf\xE9$S*N\r\n") << 0.0f << 0
        << QStringLiteral("Café\nNarrated by N (S)\n") << "^$";
    QTest::newRow("no collection")
        << QStringList{"--print"} << QByteArray() << 0.0f << 1 << "" << "^quenrith: no collection at .*hadith\\.dat\n$";
    QTest::newRow("an empty collection")
        << QStringList{"--print"} << QByteArray("") << 0.0f << 1 << "" << "^quenrith: the collection .* holds no sayings\n$";
    QTest::newRow("blank lines only")
        << QStringList{"--print", "--all"} << QByteArray("\r\n \r\n\t\r\n") << 0.0f << 1 << "" << "holds no sayings";
    QTest::newRow("--collection names a missing file")
        << QStringList{"--print", "--collection", "gone.dat"} << kThree << 0.0f << 1 << ""
        << "^quenrith: no collection at .*gone\\.dat\n$";
    QTest::newRow("--collection is read in place of the program's")
        << QStringList{"--print", "--collection", "mine.dat"} << kThree << 0.0f << 0 << "Mine.\nNarrated by Me (Here)\n" << "^$";
    QTest::newRow("--help") << QStringList{"--help"} << QByteArray() << 0.0f << 0 << "help" << "^$";
    QTest::newRow("--version") << QStringList{"--version"} << QByteArray() << 0.0f << 0 << "quenrith 1.0.0\n" << "^$";
}

void TestTerminal::run()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, programCopy);
    QFETCH(float, random);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);

    IsolatedEnv env;
    qputenv("XDG_DATA_HOME", env.path(QStringLiteral("data")).toLocal8Bit());
    QVERIFY(QDir().mkpath(env.path(QStringLiteral("prog"))));
    if (!programCopy.isNull()) {
        QFile f(env.path(QStringLiteral("prog/hadith.dat")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(programCopy);
    }
    {
        QFile f(env.workDir() + QStringLiteral("/mine.dat"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Mine.$Here*Me\r\n");
    }

    args.prepend(QStringLiteral("quenrith"));
    Capture o, e;
    const int code = RunInTerminal(ParseCommandLine(args), env.path(QStringLiteral("prog")), o.file(), e.file(),
                                   [random] { return random; });
    QCOMPARE(code, exitCode);
    if (out == u"help")
        QCOMPARE(o.text(), HelpText());
    else
        QCOMPARE(o.text(), out);
    QVERIFY2(QRegularExpression(err).match(e.text()).hasMatch(), qPrintable(e.text()));
    // No settings, no registration file: the terminal mode touches nothing.
    QVERIFY(!QFile::exists(env.path(QStringLiteral("config/quenrith"))));
    QVERIFY(!QFile::exists(env.workDir() + QStringLiteral("/Regtemp.reg")));
}

void TestTerminal::writeFailureIsReported()
{
#ifndef Q_OS_LINUX
    QSKIP("needs /dev/full");
#else
    IsolatedEnv env;
    QFile f(env.workDir() + QStringLiteral("/c.dat"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // More than a stdio buffer, so the failure shows at the write as well.
    for (int i = 0; i < 2000; ++i)
        f.write("A saying of some length, written many times over.$Source*Narrator\r\n");
    f.close();
    std::FILE *full = std::fopen("/dev/full", "w");
    QVERIFY(full);
    Capture e;
    const int code = RunInTerminal(ParseCommandLine({"quenrith", "--print", "--all", "--collection", "c.dat"}),
                                   env.workDir(), full, e.file(), [] { return 0.0f; });
    std::fclose(full);
    QCOMPARE(code, 1);
    QCOMPARE(e.text(), QStringLiteral("quenrith: could not write the output\n"));
#endif
}

// `quenrith --print --all | head -1`: the reader goes away. The output
// ends there, quietly and with success, rather than by a signal.
void TestTerminal::readerGoneEndsQuietly_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("one tip") << QStringList{"--print"};
    QTest::newRow("all tips") << QStringList{"--print", "--all"};
    QTest::newRow("the help") << QStringList{"--help"};
}

void TestTerminal::readerGoneEndsQuietly()
{
#ifndef Q_OS_UNIX
    QSKIP("needs POSIX pipes");
#else
    QFETCH(QStringList, args);
    IsolatedEnv env;
    QFile f(env.workDir() + QStringLiteral("/c.dat"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    for (int i = 0; i < 2000; ++i)
        f.write("A saying of some length, written many times over.$Source*Narrator\r\n");
    f.close();
    int fds[2];
    QCOMPARE(::pipe(fds), 0);
    ::close(fds[0]); // the reader is gone before the first write
    std::FILE *pipe = ::fdopen(fds[1], "w");
    QVERIFY(pipe);
    Capture e;
    args.prepend(QStringLiteral("quenrith"));
    args << QStringLiteral("--collection") << QStringLiteral("c.dat");
    const int code = RunInTerminal(ParseCommandLine(args), env.workDir(), pipe, e.file(), [] { return 0.5f; });
    std::fclose(pipe);
    QCOMPARE(code, 0);
    QCOMPARE(e.text(), QString());
#endif
}

QTEST_GUILESS_MAIN(TestTerminal)
#include "tst_terminal.moc"
