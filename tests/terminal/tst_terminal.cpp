// The command line and the terminal mode: which options mean what, and what
// --print writes, to stdout and stderr, with which exit code.

#include "core/tip_list.h"
#include "terminal/command_line.h"
#include "terminal/print_mode.h"
#include "tests/common/isolated_env.h"
#include "tests/common/scoped_env.h"

#include <QFile>
#include <QtTest/QTest>

#include <cstdio>
#include <vector>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace quenrith;

namespace {

using Mode = CommandLine::Mode;

// A FILE* that can be read back.
class Capture
{
public:
    // std::tmpfile opens an unnamed file for both writing and reading, so the code under test can
    // write through the same handle that text() later reads back.
    Capture() : m_file(std::tmpfile()) {}
    ~Capture()
    {
        // tmpfile gives null when it fails, so the handle is closed only when one was opened.
        if (m_file)
            std::fclose(m_file);
    }
    // This handle is passed to runInTerminal as its output or error stream.
    std::FILE *file() const { return m_file; }
    QString text() const
    {
        // Bytes written through the handle may still sit in the stdio buffer, so they are flushed
        // before the read. rewind then reads from the start, so every call returns all the text
        // written so far.
        std::fflush(m_file);
        std::rewind(m_file);
        QByteArray bytes;
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, m_file)) > 0)
            bytes.append(buf, qsizetype(n));
        // The bytes are decoded as UTF-8, so a row that expects Arabic or "Café" only matches if
        // the program wrote UTF-8.
        return QString::fromUtf8(bytes);
    }

private:
    std::FILE *m_file;
};

// There are five CRLF lines, two of them blank (one holds only spaces), so three sayings are left.
// The printed expectations show that "$" ends the text and "*" ends the source, with the narrator
// after it; a line with no "$" prints as it stands.
const QByteArray kThree = "First.$Src 1*Narrator 1\r\n"
                          "\r\n"
                          "  \r\n"
                          "Second.$Src 2*Narrator 2\r\n"
                          "Third, no source\r\n";

} // namespace

// Registering the enum lets QTest::addColumn<Mode> and QFETCH carry it as row data.
Q_DECLARE_METATYPE(CommandLine::Mode)

class TestTerminal : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void printedTips_data();
    void printedTips();
    void run_data();
    void run();
    void writeFailureIsReported();
    void readerGoneEndsQuietly_data();
    void readerGoneEndsQuietly();
    void collectionNameNotText_data();
    void collectionNameNotText();
    void helpSaysWhichCollectionIsRead();
};

void TestTerminal::parse_data()
{
    // clang-format off
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<bool>("all");
    QTest::addColumn<QString>("collection");
    QTest::addColumn<QStringList>("problems"); // said one a line; the window opens without them

    // This is the empty list for rows in which nothing goes wrong.
    const QStringList none;
    QTest::newRow("nothing: the window") << QStringList{} << Mode::Window << false << "" << none;
    QTest::newRow("--collection: the window")
        << QStringList{"--collection", "a.dat"} << Mode::Window << false << "a.dat" << none;
    // Everything after "=" is kept, the space included.
    QTest::newRow("--collection=FILE") << QStringList{"--collection=b c.dat"} << Mode::Window << false << "b c.dat" << none;
    QTest::newRow("--print") << QStringList{"--print"} << Mode::Print << false << "" << none;
    QTest::newRow("--print --all") << QStringList{"--print", "--all"} << Mode::Print << true << "" << none;
    QTest::newRow("--all --print, any order") << QStringList{"--all", "--print"} << Mode::Print << true << "" << none;
    QTest::newRow("--print with a collection")
        << QStringList{"--print", "--collection", "x.dat"} << Mode::Print << false << "x.dat" << none;
    QTest::newRow("--help") << QStringList{"--help"} << Mode::Help << false << "" << none;
    QTest::newRow("-h") << QStringList{"-h"} << Mode::Help << false << "" << none;
    // --help decides the mode even when --print comes first.
    QTest::newRow("--help wins over --print") << QStringList{"--print", "--help"} << Mode::Help << false << "" << none;
    QTest::newRow("--version") << QStringList{"--version"} << Mode::Version << false << "" << none;
    QTest::newRow("-v") << QStringList{"-v"} << Mode::Version << false << "" << none;

    // Nothing stops the window: each mistake is said and left out.
    QTest::newRow("unknown option") << QStringList{"--prnt"} << Mode::Window << false << ""
                                    << QStringList{"Unknown option 'prnt'."};
    // Parsing goes on past an unknown option, so the later --collection is still taken.
    QTest::newRow("unknown single-dash option")
        << QStringList{"-x", "--collection", "a.dat"} << Mode::Window << false << "a.dat"
        << QStringList{"Unknown option 'x'."};
    // --all without --print is reported, and all stays false.
    QTest::newRow("--all alone") << QStringList{"--all"} << Mode::Window << false << ""
                                 << QStringList{"--all works only with --print."};
    QTest::newRow("--collection without a file") << QStringList{"--collection"} << Mode::Window << false << ""
                                                 << QStringList{"--collection needs a file name."};
    QTest::newRow("--collection empty") << QStringList{"--collection="} << Mode::Window << false << ""
                                        << QStringList{"--collection needs a file name."};
    // The first value is kept, and the problem names the value that was dropped.
    QTest::newRow("--collection twice: the first")
        << QStringList{"--collection", "a", "--collection", "b"} << Mode::Window << false << "a"
        << QStringList{"--collection is given again ('b')."};
    // mine.dat exists because parse() writes it into the working folder before each row.
    QTest::newRow("a lone file is the collection") << QStringList{"mine.dat"} << Mode::Window << false << "mine.dat" << none;
    QTest::newRow("a lone file after --") << QStringList{"--", "mine.dat"} << Mode::Window << false << "mine.dat" << none;
    // A bare name becomes the collection only if it is an existing regular file; otherwise the
    // problem says in brackets why it was not taken.
    QTest::newRow("a lone name that is no file")
        << QStringList{"gone.dat"} << Mode::Window << false << ""
        << QStringList{"Unexpected argument 'gone.dat' (there is no such file)."};
    QTest::newRow("a switch of another system")
        << QStringList{"/s"} << Mode::Window << false << "" << QStringList{"Unexpected argument '/s' (there is no such file)."};
    // parse() creates "folder" as a directory.
    QTest::newRow("a lone folder") << QStringList{"folder"} << Mode::Window << false << ""
                                   << QStringList{"Unexpected argument 'folder' (it is a folder)."};
#ifdef Q_OS_UNIX
    // parse() creates "pipe" as a FIFO with mkfifo, so it exists but is not a regular file.
    QTest::newRow("a lone pipe") << QStringList{"pipe"} << Mode::Window << false << ""
                                 << QStringList{"Unexpected argument 'pipe' (it is not a regular file)."};
#endif
    QTest::newRow("a lone dash") << QStringList{"-"} << Mode::Window << false << ""
                                 << QStringList{"Unexpected argument '-' (there is no such file)."};
    QTest::newRow("after --, an option is a name")
        << QStringList{"--", "-x"} << Mode::Window << false << "" << QStringList{"Unexpected argument '-x' (there is no such file)."};
    // With two bare names neither is taken, and each problem is given without a reason in
    // brackets.
    QTest::newRow("two files: neither")
        << QStringList{"mine.dat", "mine.dat"} << Mode::Window << false << ""
        << QStringList{"Unexpected argument 'mine.dat'.", "Unexpected argument 'mine.dat'."};
    // With --collection present, a bare file is refused even though it exists.
    QTest::newRow("a file beside --collection")
        << QStringList{"mine.dat", "--collection", "a.dat"} << Mode::Window << false << "a.dat"
        << QStringList{"Unexpected argument 'mine.dat'."};
    // The unknown options come in argument order. The --all problem comes last because it depends
    // on whether --print appears anywhere. "-y=1" is reported by the name before "=" only.
    QTest::newRow("every mistake, in order")
        << QStringList{"--bogus", "--all", "-y=1"} << Mode::Window << false << ""
        << QStringList{"Unknown option 'bogus'.", "Unknown option 'y'.", "--all works only with --print."};

    // The toolkit's own options are its to take, with or without a display.
    QTest::newRow("the toolkit's -platform") << QStringList{"-platform", "offscreen"} << Mode::Window << false << "" << none;
    QTest::newRow("the toolkit's options, one dash or two")
        << QStringList{"-reverse", "--style", "fusion", "-style=fusion", "-display", ":0", "--qwindowtitle", "T"}
        << Mode::Window << false << "" << none;
    // Passing over the toolkit's option and its value does not stop later mistakes from being
    // reported.
    QTest::newRow("the toolkit's option, then a mistake")
        << QStringList{"-platform", "xcb", "--bogus"} << Mode::Window << false << "" << QStringList{"Unknown option 'bogus'."};
    QTest::newRow("the toolkit's option with --print")
        << QStringList{"--print", "-platform", "offscreen"} << Mode::Print << false << "" << none;

    // With a terminal option a mistake is an error: nothing is printed.
    QTest::newRow("--print and an unknown option")
        << QStringList{"--print", "-x"} << Mode::Error << false << "" << QStringList{"Unknown option 'x'."};
    QTest::newRow("--print and a stray argument")
        << QStringList{"--print", "gone.dat"} << Mode::Error << false << ""
        << QStringList{"Unexpected argument 'gone.dat' (there is no such file)."};
    // A bare existing file goes with --print without a problem.
    QTest::newRow("--print and a lone file") << QStringList{"--print", "mine.dat"} << Mode::Print << false << "mine.dat" << none;
    // --print takes no value, so "=yes" makes it an error.
    QTest::newRow("--print given a value") << QStringList{"--print=yes"} << Mode::Error << false << ""
                                           << QStringList{"Unexpected value after '--print'."};
    QTest::newRow("--help and an unknown option")
        << QStringList{"--help", "--bogus"} << Mode::Error << false << "" << QStringList{"Unknown option 'bogus'."};
    // The first collection is still recorded when the mode is Error.
    QTest::newRow("--version and --collection twice")
        << QStringList{"-v", "--collection=a", "--collection=b"} << Mode::Error << false << "a"
        << QStringList{"--collection is given again ('b')."};
    // clang-format on
}

void TestTerminal::parse()
{
    QFETCH(QStringList, args);
    QFETCH(Mode, mode);
    QFETCH(bool, all);
    QFETCH(QString, collection);
    QFETCH(QStringList, problems);

    // Names are looked up from the working folder.
    IsolatedEnv env;
    // Every row gets the same fixtures: mine.dat, a folder and (on Unix) a FIFO. The rows can then
    // name them by relative names.
    QFile mine(QStringLiteral("mine.dat"));
    QVERIFY(mine.open(QIODevice::WriteOnly));
    mine.write("Mine.$Here*Me\r\n");
    mine.close();
    QVERIFY(QDir().mkdir(QStringLiteral("folder")));
#ifdef Q_OS_UNIX
    // mkfifo returns 0 on success. The row that uses the FIFO is only added on Unix.
    QCOMPARE(::mkfifo("pipe", 0600), 0);
#endif

    // parseCommandLine takes the program name first, as in argv, so the rows leave it out and it
    // is added here.
    args.prepend(QStringLiteral("quenrith"));
    const CommandLine cl = parseCommandLine(args);
    QCOMPARE(cl.mode, mode);
    QCOMPARE(cl.problems, problems);
    // error holds the first problem only in Error mode. constFirst is evaluated only then, and
    // every Error row lists at least one problem.
    QCOMPARE(cl.error, mode == Mode::Error ? problems.constFirst() : QString());
    QCOMPARE(cl.all, all);
    QCOMPARE(cl.collection, collection);
}

void TestTerminal::printedTips_data()
{
    // With all set, pick is not used; otherwise pick counts sayings from 1.
    QTest::addColumn<bool>("all");
    QTest::addColumn<int>("pick");
    QTest::addColumn<QString>("expected");

    // With all, the sayings are separated by one empty line, and blank input lines are never
    // counted.
    QTest::newRow("all, blank lines skipped")
        << true << 0
        << "First.\nNarrated by Narrator 1 (Src 1)\n\nSecond.\nNarrated by Narrator 2 (Src 2)\n\n"
           "Third, no source\n";
    QTest::newRow("the first") << false << 1 << "First.\nNarrated by Narrator 1 (Src 1)\n";
    // Pick 2 gives "Second.", the fourth input line, because the two blank lines before it are not
    // counted.
    QTest::newRow("the second counts past blank lines")
        << false << 2 << "Second.\nNarrated by Narrator 2 (Src 2)\n";
    QTest::newRow("the last") << false << 3 << "Third, no source\n";
    // A pick past printableCount gives an empty string.
    QTest::newRow("past the end") << false << 4 << "";
}

void TestTerminal::printedTips()
{
    QFETCH(bool, all);
    QFETCH(int, pick);
    QFETCH(QString, expected);
    // The CRLF bytes are parsed in the same form in which they are written to a collection file.
    const TipList list = TipList::fromBytes(kThree);
    // Three of the five lines hold a saying.
    QCOMPARE(printableCount(list), 3);
    // The name is qualified because, inside a member, an unqualified printedTips would find this
    // slot.
    QCOMPARE(quenrith::printedTips(list, all, pick), expected);
}

void TestTerminal::run_data()
{
    // clang-format off
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("programCopy"); // hadith.dat beside the program; null: none
    // This is what the random source returns. The rows show 0.0 giving the first of three sayings
    // and 0.99 the last.
    QTest::addColumn<float>("random");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err"); // a regular expression

    QTest::newRow("one at random: the lowest pick")
        << QStringList{"--print"} << kThree << 0.0f << 0 << "First.\nNarrated by Narrator 1 (Src 1)\n" << "^$";
    QTest::newRow("one at random: the highest pick")
        << QStringList{"--print"} << kThree << 0.99f << 0 << "Third, no source\n" << "^$";
    // With --all the random value does not matter. "B" has no source, so it is printed alone.
    QTest::newRow("all") << QStringList{"--print", "--all"} << QByteArray("A$s*n\r\nB\r\n") << 0.5f << 0
                         << "A\nNarrated by n (s)\n\nB\n" << "^$";
    QTest::newRow("UTF-8 Arabic comes out as UTF-8")
        << QStringList{"--print"} << QByteArray("\xD9\x82\xD9\x84$\xD9\x85*\xD8\xB9\r\n") << 0.0f << 0
        << QStringLiteral("قل\nNarrated by ع (م)\n") << "^$";
    // The byte 0xE9 is not valid UTF-8; the file is read as Windows-1252, and "é" still comes out
    // as UTF-8.
    QTest::newRow("Windows-1252 comes out as UTF-8")
        << QStringList{"--print"} << QByteArray("Caf\xE9$S*N\r\n") << 0.0f << 0
        << QStringLiteral("Café\nNarrated by N (S)\n") << "^$";
    // A null programCopy leaves prog/hadith.dat unwritten. The data home set in run() holds no
    // collection either, so the error names the program folder's path, with either separator.
    // Nothing is written to stdout.
    QTest::newRow("no collection")
        << QStringList{"--print"} << QByteArray() << 0.0f << 1 << ""
        << "^quenrith: the collection .*[/\\\\]prog[/\\\\]hadith\\.dat could not be read: there is no such file\n$";
    // QByteArray("") is empty but not null, so a zero-byte hadith.dat is written; this separates
    // it from the row above.
    QTest::newRow("an empty collection")
        << QStringList{"--print"} << QByteArray("") << 0.0f << 1 << "" << "^quenrith: the collection .* holds no sayings\n$";
    // This pattern is not anchored, so it only has to appear somewhere in stderr.
    QTest::newRow("blank lines only")
        << QStringList{"--print", "--all"} << QByteArray("\r\n \r\n\t\r\n") << 0.0f << 1 << "" << "holds no sayings";
    // A relative name is resolved against the working folder, "work".
    QTest::newRow("--collection names a missing file")
        << QStringList{"--print", "--collection", "gone.dat"} << kThree << 0.0f << 1 << ""
        << "^quenrith: the collection .*[/\\\\]work[/\\\\]gone\\.dat could not be read: there is no such file\n$";
    // "." is the working folder itself, so the error names that folder.
    QTest::newRow("--collection names a folder")
        << QStringList{"--print", "--collection", "."} << kThree << 0.0f << 1 << ""
        << "^quenrith: the collection .*[/\\\\]work could not be read: it is a folder\n$";
#ifdef Q_OS_UNIX
    // /dev/zero exists but is a device. The run must refuse it and end with 1.
    QTest::newRow("--collection names a device")
        << QStringList{"--print", "--collection", "/dev/zero"} << kThree << 0.0f << 1 << ""
        << "^quenrith: the collection /dev/zero could not be read: it is a device\n$";
    // Opening a FIFO for reading with no writer blocks under POSIX, so the run must reject it
    // without opening it; otherwise the test would hang.
    QTest::newRow("--collection names a pipe, not waited on")
        << QStringList{"--print", "--collection", "pipe"} << kThree << 0.0f << 1 << ""
        << "^quenrith: the collection .*/work/pipe could not be read: it is not a regular file\n$";
#endif
    QTest::newRow("a lone file is read")
        << QStringList{"--print", "mine.dat"} << kThree << 0.0f << 0 << "Mine.\nNarrated by Me (Here)\n" << "^$";
    QTest::newRow("--collection is read in place of the program's")
        << QStringList{"--print", "--collection", "mine.dat"} << kThree << 0.0f << 0 << "Mine.\nNarrated by Me (Here)\n" << "^$";
    // "help" means stdout is compared with helpText() instead of with a literal.
    QTest::newRow("--help") << QStringList{"--help"} << QByteArray() << 0.0f << 0 << "help" << "^$";
    QTest::newRow("--version") << QStringList{"--version"} << QByteArray() << 0.0f << 0 << "quenrith 1.0.0\n" << "^$";
    // clang-format on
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
    // XDG_DATA_HOME points into the isolated folder, at a path no row fills, so only the program
    // folder or a named file can supply a collection.
    const ScopedEnv data{{"XDG_DATA_HOME", env.path(QStringLiteral("data")).toLocal8Bit()}};
    // This folder is passed to runInTerminal as the program's own folder.
    QVERIFY(QDir().mkpath(env.path(QStringLiteral("prog"))));
    // isNull, not isEmpty, so the empty-collection row still writes a file.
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
#ifdef Q_OS_UNIX
    // encodeName gives the path's bytes in the file system's encoding for the POSIX call.
    QCOMPARE(::mkfifo(QFile::encodeName(env.workDir() + QStringLiteral("/pipe")).constData(), 0600), 0);
#endif

    args.prepend(QStringLiteral("quenrith"));
    Capture o, e;
    // The lambda returns the row's fixed value each time it is called, so the pick is predictable.
    const int code = runInTerminal(parseCommandLine(args), env.path(QStringLiteral("prog")), o.file(), e.file(),
                                   [random] { return random; });
    QCOMPARE(code, exitCode);
    if (out == u"help")
        QCOMPARE(o.text(), helpText());
    else
        QCOMPARE(o.text(), out);
    // "^$" demands an empty stderr. QVERIFY2 shows the actual stderr when the match fails.
    QVERIFY2(QRegularExpression(err).match(e.text()).hasMatch(), qPrintable(e.text()));
    // No settings, no registration file: the terminal mode touches nothing.
    QVERIFY(!QFile::exists(env.path(QStringLiteral("config/quenrith"))));
    // Regtemp.reg is the registration file's name, so its absence shows that no registration was
    // written.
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
    // On Linux every write to /dev/full fails with ENOSPC, so the failure can only show up in the
    // output stream.
    std::FILE *full = std::fopen("/dev/full", "w");
    QVERIFY(full);
    Capture e;
    // --all prints all 2000 sayings, far more than fits in one buffer.
    const int code = runInTerminal(parseCommandLine({"quenrith", "--print", "--all", "--collection", "c.dat"}),
                                   env.workDir(), full, e.file(), [] { return 0.0f; });
    // The handle is closed after the run, so the expected message must come from runInTerminal,
    // not from this fclose.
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
    // The help text is checked as well, since it also goes to stdout.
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
    // pipe fills fds[0] with the read end and fds[1] with the write end.
    QCOMPARE(::pipe(fds), 0);
    ::close(fds[0]); // the reader is gone before the first write
    // Writing to a pipe whose read end is closed raises SIGPIPE, whose default action ends the
    // process; otherwise the write fails with EPIPE. The row passes only if the run returns 0 with
    // nothing on stderr.
    std::FILE *pipe = ::fdopen(fds[1], "w");
    QVERIFY(pipe);
    Capture e;
    args.prepend(QStringLiteral("quenrith"));
    // The collection is added to every row, the help row included; the 2000 sayings make the
    // output of --all large.
    args << QStringLiteral("--collection") << QStringLiteral("c.dat");
    const int code = runInTerminal(parseCommandLine(args), env.workDir(), pipe, e.file(), [] { return 0.5f; });
    std::fclose(pipe);
    QCOMPARE(code, 0);
    QCOMPARE(e.text(), QString());
#endif
}

// Every place the collection may come from, in the order they count, and
// that the terminal mode leaves the window's own choice out.
void TestTerminal::helpSaysWhichCollectionIsRead()
{
    // simplified() collapses runs of whitespace, so the way the help text wraps its lines does not
    // matter.
    const QString help = helpText().simplified();
    const QStringList inOrder{
        QStringLiteral("FILE when given"),
        QStringLiteral("last chosen in its Collection menu"),
        QStringLiteral("$XDG_DATA_HOME/quenrith/hadith.dat"),
        QStringLiteral("hadith.dat in the program's own folder"),
        QStringLiteral("--print reads no settings"),
    };
    // Each search starts just past the previous match, so the phrases must appear in this order
    // and must not overlap.
    qsizetype from = 0;
    for (const QString &words : inOrder) {
        const qsizetype at = help.indexOf(words, from);
        QVERIFY2(at >= 0, qPrintable(QStringLiteral("'%1' not found in order in: %2").arg(words, help)));
        from = at + words.size();
    }
}

// This creates a QCoreApplication with no GUI and runs every private slot of TestTerminal,
// including the two defined below it.
QTEST_GUILESS_MAIN(TestTerminal)
// A collection named by bytes that are not text, each way it can be given:
// read through what the arguments become.
void TestTerminal::collectionNameNotText_data()
{
    // The arguments are raw bytes because the names are not valid UTF-8, and a QString could not
    // hold them unchanged.
    QTest::addColumn<QList<QByteArray>>("args");
    QTest::addColumn<bool>("read");

    // 0xFF never appears in valid UTF-8, so the directory name cannot be decoded as text.
    QTest::newRow("--collection FILE") << QList<QByteArray>{"--print", "--collection", "d\xff/m.dat"} << true;
    // Without --print this only parses, and only the collection and the problems are checked.
    QTest::newRow("--collection=FILE") << QList<QByteArray>{"--collection=d\xff/m.dat"} << true;
    QTest::newRow("a lone file") << QList<QByteArray>{"d\xff/m.dat"} << true;
    // 0xE9 is "é" in Latin-1, so this name is invalid UTF-8 in both parts.
    QTest::newRow("a file named in Latin-1") << QList<QByteArray>{"d\xff/caf\xe9.dat"} << true;
    // The name is refused, and the problem shows U+FFFD where the byte was.
    QTest::newRow("a lone name that is no file") << QList<QByteArray>{"d\xff/gone.dat"} << false;
}

void TestTerminal::collectionNameNotText()
{
#ifndef Q_OS_LINUX
    QSKIP("names are text on this system");
#else
    QFETCH(QList<QByteArray>, args);
    QFETCH(bool, read);
    IsolatedEnv env;
    // The POSIX call takes the raw bytes, so the directory keeps its undecodable name.
    QCOMPARE(::mkdir("d\xff", 0700), 0);
    for (const char *name : {"d\xff/m.dat", "d\xff/caf\xe9.dat"}) {
        QFile f;
        // fopen creates the file under its raw name. QFile takes the FILE* and closes it when f
        // goes out of scope.
        QVERIFY(f.open(::fopen(name, "w"), QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
        f.write("Mine.$Here*Me\r\n");
    }
    QList<QByteArray> all{"quenrith"};
    all << args;
    // argv holds pointers into the buffers of all, which must outlive it; data() on a non-const
    // QByteArray gives a writable buffer.
    std::vector<char *> argv;
    for (QByteArray &arg : all)
        argv.push_back(arg.data());
    // argumentsFromNative must turn the bytes into strings that still name the same file, or
    // LoadTips below fails.
    const CommandLine parsed = parseCommandLine(argumentsFromNative(int(argv.size()), argv.data()));
    if (!read) {
        QVERIFY(parsed.collection.isEmpty());
        QCOMPARE(parsed.problems.size(), 1);
        // U+FFFD stands where the 0xFF byte could not be shown as text.
        QVERIFY2(parsed.problems.constFirst().contains(QStringLiteral("d\uFFFD/gone.dat")),
                 qPrintable(parsed.problems.constFirst()));
        return;
    }
    QVERIFY2(parsed.problems.isEmpty(), qPrintable(parsed.problems.join(u'|')));
    TipList list;
    // LoadTips opens the file by the parsed name, which shows that the name still leads to the
    // original bytes.
    QVERIFY2(LoadTips(parsed.collection, list).ok(), qPrintable(parsed.collection));
    // item(1) is the first saying's line as stored, without its CRLF.
    QCOMPARE(list.item(1), QStringLiteral("Mine.$Here*Me"));
#endif
}

#include "tst_terminal.moc"
