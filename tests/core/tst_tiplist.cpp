// Loading the collection and choosing the next tip.

#include "core/line_stream.h"
#include "core/next_tip.h"
#include "core/text_codec.h"
#include "core/tip_list.h"
#include "tests/common/isolated_env.h"

#include <QFile>
#include <QtTest/QTest>

#include <cmath>
#include <climits>
#include <functional>
#include <memory>
#include <utility>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace quenrith;

namespace {

// Items are numbered from 1, so this walks positions 1 to count.
QStringList entries(const TipList &list)
{
    QStringList out;
    for (qint32 i = 1; i <= list.count(); ++i)
        out << list.item(i);
    return out;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// The bytes written to `path` and loaded give the same list as the bytes
// themselves.
void loadsAsTheBytes(const QString &path, const QByteArray &bytes)
{
    // LoadTips reading the file is checked against fromBytes on the same bytes, which serves as
    // the reference.
    writeFile(path, bytes);
    TipList loaded;
    QVERIFY(LoadTips(path, loaded).ok());
    const TipList expected = TipList::fromBytes(bytes);
    QCOMPARE(loaded.count(), expected.count());
    QCOMPARE(loaded.encoding(), expected.encoding());
    // The first and last items are checked on their own before the whole list, so a failure at
    // either end is reported directly.
    QCOMPARE(loaded.item(1), expected.item(1));
    QCOMPARE(loaded.item(loaded.count()), expected.item(expected.count()));
    QCOMPARE(entries(loaded), entries(expected));
}

TipList loadedTwoTips()
{
    // A list that already holds two tips, used to show that a failed load leaves it as it was.
    return TipList::fromBytes("one\r\ntwo\r\n");
}

// The lines of `bytes` split and decoded the plain way: CR LF, CR or LF
// end a line; UTF-8 past a leading BOM, else Windows-1252.
QStringList referenceEntries(QByteArray bytes, bool utf8)
{
    // The BOM is dropped only when the file is taken as UTF-8; otherwise its three bytes stay and
    // are decoded as Windows-1252 text.
    if (utf8 && bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r' && bytes[i] != '\n')
            continue;
        const QByteArray line = bytes.sliced(start, i - start);
        lines << (utf8 ? QString::fromUtf8(line) : decodeWindows1252(line));
        // A CR followed by an LF is one line end, and i steps over the LF. For "a\r\r\n": the CR
        // at 1 ends "a" because the next byte is a CR, and the CR at 2 pairs with the LF at 3 and
        // ends "", so the lines are "a" and "".
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // Bytes after the last line end make a final line; a file that ends in a line end gets no
    // extra empty line.
    if (start < bytes.size()) {
        const QByteArray line = bytes.sliced(start);
        lines << (utf8 ? QString::fromUtf8(line) : decodeWindows1252(line));
    }
    return lines;
}

// `count` lines made by `line(i)`, each ended by `terminator`.
QByteArray joinedLines(qsizetype count, const QByteArray &terminator,
                       const std::function<QByteArray(qsizetype)> &line)
{
    QByteArray bytes;
    // An empty terminator lets line(i) supply its own line end, as the mixed-terminator rows do.
    for (qsizetype i = 0; i < count; ++i)
        bytes += line(i) + terminator;
    return bytes;
}

// Each line of a LineSource, whole, decoded as the list decodes it.
QString decodedSource(LineSource &line, TipList::Encoding encoding)
{
    // copy() gathers the whole line even when the source hands it over in pieces.
    return TipList::decode(line.copy(), encoding);
}

} // namespace

class TestTipList : public QObject
{
    Q_OBJECT

private slots:
    // Each test function and data row works in its own fresh IsolatedEnv, so files from one row
    // never reach another.
    void init() { m_env = std::make_unique<IsolatedEnv>(); }
    void cleanup() { m_env.reset(); }

    void lines_data();
    void lines();
    void encoding_data();
    void encoding();
    void encodingWhereverTheSequenceFalls_data();
    void encodingWhereverTheSequenceFalls();
    void lineEndAcrossScanSteps_data();
    void lineEndAcrossScanSteps();
    void itemOutsideTheList();
    void itemsAcrossTheIndex_data();
    void itemsAcrossTheIndex();

    void loadFile();
    void loadFailsLeavingListAlone_data();
    void loadFailsLeavingListAlone();
    void unreadableFileSaysWhy();
    void loadReadsPastTheStatedSize();
    void loadAtEveryBufferBoundary_data();
    void loadAtEveryBufferBoundary();
    void loadManyShortLines_data();
    void loadManyShortLines();
    void copyOutlivesTheOriginal();
    void fileChangedAfterLoadKeepsTheList_data();
    void fileChangedAfterLoadKeepsTheList();
    void streamedAsLoaded_data();
    void streamedAsLoaded();
    void streamStopsWhenAsked();
    void countStopsPastEnough();

    void ordered_data();
    void ordered();
    void random_data();
    void random();
    void randomIsRepeatableWithASeed();
    void randomCoversTheListEvenly();
    void displayIndex_data();
    void displayIndex();

private:
    std::unique_ptr<IsolatedEnv> m_env;
};

void TestTipList::lines_data()
{
    // clang-format off
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("expected");

    // No bytes give no lines, while a lone CR LF gives one empty line.
    QTest::newRow("zero bytes") << QByteArray() << QStringList();
    QTest::newRow("only CR LF") << QByteArray("\r\n") << QStringList{""};
    QTest::newRow("CR LF lines") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"};
    QTest::newRow("last line without terminator") << QByteArray("a\r\nb") << QStringList{"a", "b"};
    QTest::newRow("ends in CR LF CR LF") << QByteArray("a\r\n\r\n") << QStringList{"a", ""};
    QTest::newRow("lone CR ends a line") << QByteArray("a\rb\r") << QStringList{"a", "b"};
    QTest::newRow("lone LF ends a line") << QByteArray("a\nb\n") << QStringList{"a", "b"};
    QTest::newRow("mixed terminators")
        << QByteArray("a\r\nb\rc\nd") << QStringList{"a", "b", "c", "d"};
    QTest::newRow("CR then CR LF") << QByteArray("a\r\r\n") << QStringList{"a", ""};
    // An LF followed by a CR is two line ends, not a pair, so the lines are "a", an empty line and
    // "b".
    QTest::newRow("LF then CR") << QByteArray("a\n\rb") << QStringList{"a", "", "b"};
    QTest::newRow("empty lines in between")
        << QByteArray("a\r\n\r\n\r\nb") << QStringList{"a", "", "", "b"};
    QTest::newRow("duplicates kept") << QByteArray("x\r\nx\r\n") << QStringList{"x", "x"};
    // A file that holds only a BOM has no lines at all.
    QTest::newRow("only a BOM") << QByteArray("\xEF\xBB\xBF") << QStringList();
    QTest::newRow("many lone CRs") << QByteArray(5, '\r') + "x\n"
                                   << QStringList{"", "", "", "", "", "x"};
    // The explicit length keeps the NUL inside both the byte array and the expected string.
    QTest::newRow("NUL bytes stay in the entry")
        << QByteArray("a\0b\r\n", 5) << QStringList{QString::fromLatin1("a\0b", 3)};
    // Only the file's own leading BOM is dropped; one that starts a later
    // line, or follows it, is a U+FEFF in the text.
    QTest::newRow("BOM starting a later line is kept")
        << QByteArray("a\n\xEF\xBB\xBF\r\xEF\xBB\xBF" "b")
        << QStringList{"a", QStringLiteral("\uFEFF"), QStringLiteral("\uFEFFb")};
    QTest::newRow("second BOM is kept")
        << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFx") << QStringList{QStringLiteral("\uFEFFx")};
    // clang-format on
}

void TestTipList::lines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, expected);
    const TipList list = TipList::fromBytes(bytes);
    QCOMPARE(list.count(), expected.size());
    QCOMPARE(entries(list), expected);
}

void TestTipList::encoding_data()
{
    // clang-format off
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("first");
    QTest::addColumn<bool>("utf8");

    // Plain ASCII is valid UTF-8, so the list reports UTF-8.
    QTest::newRow("ascii") << QByteArray("plain") << QStringLiteral("plain") << true;
    QTest::newRow("utf-8 arabic")
        << QByteArray("\xD8\xA7\xD9\x84\xD9\x86\xD9\x8A\xD8\xA9") << QStringLiteral("النية") << true;
    QTest::newRow("utf-8 with BOM") << QByteArray("\xEF\xBB\xBFqalb") << QStringLiteral("qalb") << true;
    QTest::newRow("windows-1252 e acute and quotes")
        << QByteArray("caf\xE9 \x93ok\x94") << QStringLiteral("café “ok”") << false;
    // Bytes 81 and 8D have no Windows-1252 character and come out as U+0081 and U+008D.
    QTest::newRow("windows-1252 euro and unassigned")
        << QByteArray("\x80\x81\x8D\x9F\xFF")
        << QStringLiteral("€\u0081\u008DŸÿ") << false;
    // One invalid byte turns the whole file to Windows-1252, so even the BOM becomes three
    // characters of text.
    QTest::newRow("BOM then invalid utf-8 keeps the BOM bytes")
        << QByteArray("\xEF\xBB\xBF\xE9") << QStringLiteral("ï»¿é") << false;
    QTest::newRow("overlong utf-8 is not utf-8") << QByteArray("\xC0\xAF") << QStringLiteral("À¯") << false;
    QTest::newRow("utf-8 surrogate is not utf-8")
        << QByteArray("\xED\xA0\x80") << QStringLiteral("í\u00A0€") << false;
    QTest::newRow("truncated utf-8 at the end") << QByteArray("ab\xD8") << QStringLiteral("abØ") << false;
    QTest::newRow("four-byte utf-8") << QByteArray("\xF0\x9F\x8C\x99") << QStringLiteral("🌙") << true;
    // clang-format on
}

void TestTipList::encoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, utf8);
    const TipList list = TipList::fromBytes(bytes);
    // Each row is a single line with no terminator, so the count is 1 in every row.
    QCOMPARE(list.count(), 1);
    QTEST(list.item(1), "first");
    QCOMPARE(list.encoding() == TipList::Encoding::Utf8, utf8);
}

void TestTipList::encodingWhereverTheSequenceFalls_data()
{
    // The bytes are checked 32 at a time and in slices of 64 KiB: a sequence
    // must be judged the same wherever it falls against those edges, and
    // whatever follows it.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("utf8");

    struct Sequence {
        const char *name;
        QByteArray bytes;
        bool valid;
    };
    const Sequence sequences[] = {
        {"two-byte", "\xC3\xA9", true},
        {"three-byte", "\xE2\x82\xAC", true},
        {"four-byte", "\xF0\x9F\x8C\x99", true},
        {"U+10FFFF", "\xF4\x8F\xBF\xBF", true},
        {"overlong two-byte", "\xC1\xBF", false},
        {"overlong three-byte", "\xE0\x9F\xBF", false},
        {"overlong four-byte", "\xF0\x8F\xBF\xBF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"past U+10FFFF", "\xF4\x90\x80\x80", false},
        {"F5 lead", "\xF5\x80\x80\x80", false},
        {"lone continuation", "\x80", false},
        {"one continuation too many", "\xC3\xA9\xA9", false},
        {"two-byte cut short", "\xC3", false},
        {"three-byte cut short", "\xE2\x82", false},
        {"four-byte cut short", "\xF0\x9F\x8C", false},
        {"FF", "\xFF", false},
    };
    const std::pair<const char *, QByteArray> after[] = {
        {"at the end", QByteArray()}, {"then text", "z"}, {"then a line end", "\n"}};

    // ASCII lines before the sequence, so the slices end on line ends.
    const auto prefix = [](qsizetype length) {
        QByteArray p;
        while (p.size() < length)
            p += "0123456789abcde\n";
        p.truncate(length);
        return p;
    };
    // Offsets 0 to 66 place the sequence across the 32-byte block edges at 32 and 64, and the next
    // nine straddle the 64 KiB slice edge. With 16 sequences and 3 tails this makes 16 × 76 × 3 =
    // 3648 rows.
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i <= 66; ++i)
        offsets << i;
    for (qsizetype i = -4; i <= 4; ++i)
        offsets << 64 * 1024 + i;

    for (const Sequence &seq : sequences) {
        for (const qsizetype offset : offsets) {
            for (const auto &[afterName, tail] : after) {
                // Each row name carries the sequence, the offset and the tail, so a failing row
                // says exactly where the sequence fell.
                QTest::addRow("%s at %lld, %s", seq.name, static_cast<long long>(offset), afterName)
                    << prefix(offset) + seq.bytes + tail << seq.valid;
            }
        }
    }
}

void TestTipList::encodingWhereverTheSequenceFalls()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, utf8);
    QCOMPARE(TipList::fromBytes(bytes).encoding() == TipList::Encoding::Utf8, utf8);
}

void TestTipList::lineEndAcrossScanSteps_data()
{
    // A line end, CR LF above all, that falls across the edge of a 32-byte
    // block or of a 64 KiB slice still ends exactly one line.
    QTest::addColumn<int>("firstLength");
    QTest::addColumn<QByteArray>("terminator");

    const std::pair<const char *, QByteArray> terminators[] = {
        {"CR LF", "\r\n"}, {"CR", "\r"}, {"LF", "\n"}, {"CR CR LF", "\r\r\n"}};
    // The first line ends just before, on or just after a 32-byte block edge or a 64 KiB slice
    // edge, so the terminator straddles each of them.
    for (const int length : {30, 31, 32, 33, 64 * 1024 - 2, 64 * 1024 - 1, 64 * 1024, 64 * 1024 + 1}) {
        for (const auto &[name, terminator] : terminators)
            QTest::addRow("%s after %d bytes", name, length) << length << terminator;
    }
}

void TestTipList::lineEndAcrossScanSteps()
{
    QFETCH(int, firstLength);
    QFETCH(QByteArray, terminator);
    const QByteArray first(firstLength, 'a');
    const TipList list = TipList::fromBytes(first + terminator + "b" + terminator);
    // "CR CR LF" is a lone CR, then a CR LF: one empty line between.
    QStringList expected{QString::fromLatin1(first)};
    // With "\r\r\n" each line is followed by an extra empty one, giving the first line, "", "b"
    // and "".
    if (terminator == "\r\r\n")
        expected << QString();
    expected << QStringLiteral("b");
    if (terminator == "\r\r\n")
        expected << QString();
    QCOMPARE(entries(list), expected);
}

void TestTipList::itemOutsideTheList()
{
    const TipList list = loadedTwoTips();
    // Position 0, positions past the count, negative positions and INT_MAX all give an empty
    // string.
    QCOMPARE(list.item(0), QString());
    QCOMPARE(list.item(3), QString());
    QCOMPARE(list.item(-1), QString());
    QCOMPARE(list.item(INT_MAX), QString());
}

// The index keeps the start of every 64th line, and of each line in
// between only where 64 lines span 2048 bytes or more: every item must come
// out the same whichever way its start is found, at block edges above all.
void TestTipList::itemsAcrossTheIndex_data()
{
    // clang-format off
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("utf8");

    const auto number = [](qsizetype i) { return QByteArray::number(i); };
    // Pads the line with 'x' to at least `length` bytes; qMax keeps the pad count at zero when the
    // line is already longer.
    const auto padded = [](qsizetype i, qsizetype length) {
        QByteArray line = "Saying " + QByteArray::number(i) + "$Source*Narrator ";
        return line + QByteArray(qMax<qsizetype>(0, length - line.size()), 'x');
    };
    // These are 300 lines of at most four bytes, so a 64-line block stays far under 2048 bytes.
    QTest::newRow("short lines, LF") << joinedLines(300, "\n", number) << true;
    // Each line is 102 bytes with its CR LF, so 64 of them span 6528 bytes, well past 2048.
    QTest::newRow("long lines, CR LF")
        << joinedLines(300, "\r\n", [&](qsizetype i) { return padded(i, 100); }) << true;
    // Blocks of 64 lines alternate between short numbers and 40-byte lines, as (i / 64) % 2
    // switches.
    QTest::newRow("short and long blocks in turn")
        << joinedLines(400, "\r\n", [&](qsizetype i) { return (i / 64) % 2 ? padded(i, 40) : number(i); }) << true;
    QTest::newRow("empty lines, CR LF") << joinedLines(200, "\r\n", [](qsizetype) { return QByteArray(); }) + "last"
                                        << true;
    // The terminator is empty: line i ends in CR LF, a lone CR or a lone LF as i % 3 is 0, 1 or 2.
    QTest::newRow("CR LF, lone CR and lone LF in turn")
        << joinedLines(300, "", [&](qsizetype i) { return number(i) + QByteArray(i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\r" : "\n"); })
        << true;
    // Only every fifth line has text, 300 bytes of it; the other lines are empty, each ended by a
    // lone CR.
    QTest::newRow("empty lines of lone CRs among long lines")
        << joinedLines(300, "\r", [&](qsizetype i) { return i % 5 ? QByteArray() : padded(i, 300); }) << true;
    QTest::newRow("not UTF-8: Windows-1252, short lines")
        << joinedLines(200, "\r\n", [&](qsizetype i) { return "caf\xE9 " + number(i); }) << false;
    QTest::newRow("not UTF-8: Windows-1252, long lines")
        << joinedLines(200, "\r\n", [&](qsizetype i) { return "\x93" + padded(i, 90) + "\x94"; }) << false;
    QTest::newRow("Arabic UTF-8, long lines")
        << joinedLines(200, "\r\n", [&](qsizetype i) { return "\xD9\x82\xD9\x84 " + padded(i, 80); }) << true;
    QTest::newRow("BOM, short lines") << "\xEF\xBB\xBF" + joinedLines(130, "\n", number) << true;
    QTest::newRow("BOM, long lines")
        << "\xEF\xBB\xBF" + joinedLines(130, "\n", [&](qsizetype i) { return padded(i, 70); }) << true;
    QTest::newRow("BOM, one short line") << QByteArray("\xEF\xBB\xBFonly") << true;
    QTest::newRow("exactly 64 lines") << joinedLines(64, "\r\n", number) << true;
    QTest::newRow("65 lines") << joinedLines(65, "\r\n", number) << true;
    QTest::newRow("128 lines, the last without a terminator")
        << joinedLines(128, "\r\n", number).chopped(2) << true;
    // A single 5000-byte line spans more than a whole 2048-byte block by itself.
    QTest::newRow("one line longer than a block's span") << QByteArray(5000, 'a') + "\r\nb" << true;
    // 63 lines of 32 bytes, then one of 31 or 32: the block spans 2047 or 2048.
    for (const qsizetype last : {31, 32}) {
        // Each line i < 63 is 31 letters and an LF, 32 bytes, so the first 63 lines make 2016
        // bytes. The 64th line is last - 1 letters and an LF, bringing the block to 2047 or 2048
        // bytes, on either side of the threshold; seventy short lines follow.
        QTest::addRow("a block spanning %lld bytes", static_cast<long long>(2016 + last))
            << joinedLines(64, "\n", [&](qsizetype i) { return QByteArray(i < 63 ? 31 : last - 1, char('a' + i % 26)); })
                   + joinedLines(70, "\n", number)
            << true;
    }
    // clang-format on
}

void TestTipList::itemsAcrossTheIndex()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, utf8);
    // The expected lines come from the plain splitter above, not from TipList.
    const QStringList expected = referenceEntries(bytes, utf8);
    const TipList list = TipList::fromBytes(bytes);
    QCOMPARE(list.encoding() == TipList::Encoding::Utf8, utf8);
    QCOMPARE(list.count(), expected.size());
    QCOMPARE(entries(list), expected);
    // In order from any position, as one by one.
    for (const qint32 first : {1, 2, 63, 64, 65, 66, 129, list.count()}) {
        QStringList walked;
        list.forEachLine(first, [&](qint32 position, QByteArrayView line) {
            walked << TipList::decode(line, list.encoding());
            // The callback returns whether to go on; it returns false at the last position, so the
            // walk ends there.
            return position < list.count();
        });
        // The slice starts at first - 1 because positions count from 1.
        QCOMPARE(walked, expected.mid(first - 1));
    }
    // The same file read by LoadTips, with the index in the buffer's spare end.
    loadsAsTheBytes(m_env->path(QStringLiteral("hadith.dat")), bytes);
}

void TestTipList::loadFile()
{
    const QString path = m_env->path(QStringLiteral("hadith.dat"));
    writeFile(path, "first$src*nar\r\nsecond\r\n");
    TipList list;
    const LoadResult result = LoadTips(path, list);
    QVERIFY(result.ok());
    QCOMPARE(entries(list), (QStringList{"first$src*nar", "second"}));
}

void TestTipList::loadFailsLeavingListAlone_data()
{
    // clang-format off
    QTest::addColumn<QString>("kind");
    // The reason is compared as exact text, word for word.
    QTest::addColumn<QString>("reason"); // what the user is told
    QTest::newRow("empty name") << "empty" << "no file is named";
    QTest::newRow("missing file") << "missing" << "there is no such file";
    QTest::newRow("directory") << "directory" << "it is a folder";
#ifdef Q_OS_UNIX
    QTest::newRow("fifo is not waited on") << "fifo" << "it is not a regular file";
    QTest::newRow("device is not read") << "device" << "it is a device";
    QTest::newRow("dangling symlink") << "dangling" << "it is a link to nothing";
    QTest::newRow("symlink loop") << "loop" << "it is a loop of links";
    QTest::newRow("path through a file") << "notdir" << "a part of its path is not a folder";
#endif
    // clang-format on
}

void TestTipList::loadFailsLeavingListAlone()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QString path = m_env->path(QStringLiteral("hadith.dat"));
    if (kind == "empty") {
        path.clear();
    } else if (kind == "directory") {
        QVERIFY(QDir().mkpath(path));
#ifdef Q_OS_UNIX
    } else if (kind == "fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == "device") {
        // /dev/zero never ends, so reading it would never finish; the load must report it as a
        // device instead.
        path = QStringLiteral("/dev/zero"); // endless: read, it would never end
    } else if (kind == "dangling") {
        QVERIFY(QFile::link(m_env->path(QStringLiteral("nowhere")), path));
    } else if (kind == "loop") {
        // A link whose target is the link itself.
        QVERIFY(QFile::link(path, path));
    } else if (kind == "notdir") {
        writeFile(path, "x");
        // The path goes through a regular file as if that file were a folder.
        path += QStringLiteral("/hadith.dat");
#endif
    }

    // The list holds two tips before the load, so the last check can show the failed load left
    // them alone.
    TipList list = loadedTwoTips();
    const LoadResult result = LoadTips(path, list);
    // Every kind reports NotFound; only the reason tells them apart.
    QCOMPARE(result.status, LoadResult::Status::NotFound);
    QCOMPARE(result.reason, reason);
    QCOMPARE(entries(list), (QStringList{"one", "two"}));
    // Read a piece at a time, the same name is as missing, and no line comes.
    bool any = false;
    // The assignment yields true, so the callback would ask for more lines; `any` records whether
    // any line came at all.
    QCOMPARE(forEachLine(path, [&](LineSource &, TipList::Encoding) { return any = true; }).status,
             LoadResult::Status::NotFound);
    QVERIFY(!any);
}

void TestTipList::unreadableFileSaysWhy()
{
#ifdef Q_OS_UNIX
    // Root can read files without read permission, so the check could not fail when run as root.
    if (::geteuid() == 0)
        QSKIP("root reads every file");
    const QString path = m_env->path(QStringLiteral("hadith.dat"));
    writeFile(path, "secret\r\n");
    // The owner keeps only write permission, so the file exists but cannot be read.
    QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
    TipList list = loadedTwoTips();
    const LoadResult result = LoadTips(path, list);
    QCOMPARE(result.status, LoadResult::Status::Unreadable);
    QVERIFY2(!result.reason.isEmpty(), "the user must be told why");
    QCOMPARE(entries(list), (QStringList{"one", "two"}));
#else
    QSKIP("needs POSIX permissions");
#endif
}

void TestTipList::loadReadsPastTheStatedSize()
{
#ifdef Q_OS_LINUX
    // Files under /proc state a size of 0 yet have content, as does a file
    // that grows while it is read: all of it is read.
    const QString path = QStringLiteral("/proc/self/cmdline");
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The content as QFile reads it serves as the reference.
    const QByteArray content = file.readAll();
    QVERIFY(!content.isEmpty());
    TipList list;
    QVERIFY(LoadTips(path, list).ok());
    // The file is one entry: the NUL bytes between arguments stay inside it, as in the NUL row of
    // lines_data. This holds only while no argument contains a CR or an LF.
    QCOMPARE(entries(list), QStringList{QString::fromUtf8(content)});
#else
    QSKIP("needs /proc");
#endif
}

// The loader's buffer is sized to the file and rounded to whole pages or
// huge pages: files ending just before, on and just after those edges load
// exactly as the same bytes do.
void TestTipList::loadAtEveryBufferBoundary_data()
{
    // clang-format off
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<QByteArray>("tail");
    const qsizetype kib = 1024, mib = 1024 * 1024;
    // The sizes fall around a 4 KiB page, at 512 KiB and around a 2 MiB huge page, plus one size
    // past two huge pages and a page.
    const qsizetype sizes[] = {1, 4 * kib - 1, 4 * kib, 4 * kib + 1, 512 * kib - 1, 512 * kib,
                               2 * mib - 1, 2 * mib, 2 * mib + 1, 4 * mib + 4 * kib + 3};
    for (const qsizetype size : sizes) {
        for (const char *tail : {"\r\n", "\r", "x"}) {
            // Percent-encoding keeps CR and LF out of the row name.
            const QByteArray name = QByteArray::number(size) + " bytes, ending "
                                    + QByteArray(tail).toPercentEncoding();
            QTest::newRow(name.constData()) << size << QByteArray(tail);
        }
    }
    // clang-format on
}

void TestTipList::loadAtEveryBufferBoundary()
{
    QFETCH(qsizetype, size);
    QFETCH(QByteArray, tail);
    // Lines of varying length with Arabic in them, cut to the size, then the tail.
    QByteArray bytes;
    // Each line has i % 97 letters 'a', so lengths grow and then start over, and each line ends in
    // a two-byte UTF-8 sequence and CR LF.
    for (int i = 0; bytes.size() < size; ++i)
        bytes += "tip " + QByteArray::number(i) + QByteArray(i % 97, 'a') + "\xD8\xB5\r\n";
    // The body is cut short enough to leave room for the tail.
    bytes.truncate(qMax<qsizetype>(0, size - tail.size()));
    while (!bytes.isEmpty() && (bytes.back() & 0xC0) == 0x80)
        bytes.back() = 'b'; // no sequence cut in half
    bytes += tail;
    // The second cut matters only when the tail is longer than the size: size 1 with "\r\n" gives
    // an empty body, then "\r\n", cut to "\r".
    bytes.truncate(size);
    loadsAsTheBytes(m_env->path(QStringLiteral("hadith.dat")), bytes);
}

// The line starts go first into the spare end of the loader's buffer; short
// lines outgrow it, and the starts move on to a block of their own.
void TestTipList::loadManyShortLines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<qsizetype>("size");
    const qsizetype mib = 1024 * 1024;
    QTest::newRow("1 MiB of empty lines, LF") << QByteArray("\n") << mib;
    QTest::newRow("1 MiB of empty lines, CR LF") << QByteArray("\r\n") << mib;
    QTest::newRow("3 MiB of one-letter lines") << QByteArray("a\n") << 3 * mib + 1;
    QTest::newRow("1.5 MiB of short tips") << QByteArray("x$y*z\r\n") << 3 * mib / 2;
}

void TestTipList::loadManyShortLines()
{
    QFETCH(QByteArray, line);
    QFETCH(qsizetype, size);
    // The line is repeated enough times to pass the size and then cut, so 1 MiB of "\r\n" gives
    // 524288 empty lines.
    QByteArray bytes = line.repeated(size / line.size() + 1);
    bytes.truncate(size);
    // Over 100000 lines, enough for the line starts to outgrow the buffer's spare end.
    QVERIFY(TipList::fromBytes(bytes).count() > 100000);
    loadsAsTheBytes(m_env->path(QStringLiteral("hadith.dat")), bytes);
}

void TestTipList::copyOutlivesTheOriginal()
{
    const QString path = m_env->path(QStringLiteral("hadith.dat"));
    writeFile(path, "first\r\nsecond\r\n");
    TipList copy;
    {
        TipList list;
        QVERIFY(LoadTips(path, list).ok());
        // The list is copied and then moved away; when the block ends, the original and the moved
        // list are both destroyed, and the copy must still read correctly.
        copy = list;
        TipList moved = std::move(list);
        QCOMPARE(moved.item(2), QStringLiteral("second"));
    }
    QCOMPARE(entries(copy), (QStringList{"first", "second"}));
}

// The list is the file as it was read: another program that changes the
// file afterwards changes nothing shown.
void TestTipList::fileChangedAfterLoadKeepsTheList_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("rewritten in place") << "rewrite";
    QTest::newRow("cut to nothing") << "truncate";
    QTest::newRow("grown") << "append";
    QTest::newRow("removed") << "remove";
}

void TestTipList::fileChangedAfterLoadKeepsTheList()
{
    QFETCH(QString, change);
    const QString path = m_env->path(QStringLiteral("hadith.dat"));
    // Past a huge page, so that the bytes are the loader's own large buffer.
    QByteArray bytes =
        joinedLines(40000, "\r\n", [](qsizetype i) { return "Saying " + QByteArray::number(i) + "$S*N"; });
    writeFile(path, bytes);
    TipList list;
    QVERIFY(LoadTips(path, list).ok());
    const QStringList before = entries(list);

    QFile file(path);
    if (change == "rewrite") {
        QVERIFY(file.open(QIODevice::ReadWrite));
        // The file keeps its size but every byte is changed, and it is not truncated.
        QCOMPARE(file.write(QByteArray(bytes.size(), 'z')), bytes.size());
    } else if (change == "truncate") {
        // QFile::resize on a file that is not open works on the file by its name.
        QVERIFY(file.resize(0));
    } else if (change == "append") {
        QVERIFY(file.open(QIODevice::Append));
        file.write("More\r\n");
    } else {
        QVERIFY(file.remove());
    }
    file.close();

    QCOMPARE(list.count(), 40000);
    // Line i of the file holds "Saying i-1", so item 1 is "Saying 0".
    QCOMPARE(list.item(1), QStringLiteral("Saying 0$S*N"));
    QCOMPARE(list.item(20000), QStringLiteral("Saying 19999$S*N"));
    QCOMPARE(list.item(40000), QStringLiteral("Saying 39999$S*N"));
    QCOMPARE(entries(list), before);
}

// forEachLine reads a piece at a time what LoadTips reads whole: the same
// lines, decoded alike, wherever the buffer's edges fall.
void TestTipList::streamedAsLoaded_data()
{
    // clang-format off
    QTest::addColumn<QByteArray>("bytes");

    const auto number = [](qsizetype i) { return QByteArray::number(i); };
    QTest::newRow("zero bytes") << QByteArray();
    QTest::newRow("only CR LF") << QByteArray("\r\n");
    QTest::newRow("last line without terminator") << QByteArray("a\r\nb");
    // Forty empty lines, each ended by a lone CR, then "x".
    QTest::newRow("lone CRs") << QByteArray(40, '\r') + "x\r";
    QTest::newRow("lines of every length, CR LF")
        << joinedLines(60, "\r\n", [](qsizetype i) { return QByteArray(i, 'a' + char(i % 26)); });
    QTest::newRow("lines of every length, CR CR LF")
        << joinedLines(60, "\r\r\n", [](qsizetype i) { return QByteArray(i, 'a' + char(i % 26)); });
    // A line of more than a thousand bytes, longer than every buffer but the largest.
    QTest::newRow("a line far longer than the buffer") << "x" + QByteArray(1000, 'y') + "$src*nar\r\nnext\r\n";
    QTest::newRow("a long line at the end") << "a\r\n" + QByteArray(1000, 'y');
    QTest::newRow("UTF-8 past many ASCII lines")
        << joinedLines(100, "\r\n", number) + "caf\xC3\xA9\r\n" + joinedLines(10, "\n", number);
    QTest::newRow("Windows-1252 past many ASCII lines")
        << joinedLines(100, "\r\n", number) + "caf\xE9\r\n" + joinedLines(10, "\n", number);
    // The only non-ASCII byte is the very last one, a UTF-8 lead byte with nothing after it, so
    // the file is Windows-1252 although every earlier line is ASCII.
    QTest::newRow("Windows-1252 at the last byte") << joinedLines(100, "\r\n", number) + "\xC3";
    QTest::newRow("Arabic UTF-8 throughout")
        << joinedLines(80, "\r\n", [](qsizetype i) { return QByteArray("\xD9\x82\xD9\x84\xF0\x9F\x8C\x99").repeated(i % 9); });
    QTest::newRow("BOM, then UTF-8") << QByteArray("\xEF\xBB\xBF" "first\r\nsecond \xC3\xA9");
    QTest::newRow("BOM, then not UTF-8: the BOM is text") << QByteArray("\xEF\xBB\xBF" "first\r\nsecond \xE9");
    QTest::newRow("only a BOM") << QByteArray("\xEF\xBB\xBF");
    QTest::newRow("a BOM starting a later line is kept") << QByteArray("a\n\xEF\xBB\xBF\r\xEF\xBB\xBF" "b");
    // Where a read of the file ends (256 KiB): a CR LF split, a line end last.
    const QByteArray upToTheEdge(256 * 1024 - 1, 'a');
    QTest::newRow("CR LF across a read's end") << upToTheEdge + "\r\nb";
    QTest::newRow("CR, then CR across a read's end") << upToTheEdge + "\r\rb\n";
    QTest::newRow("LF last in a read") << upToTheEdge + "\n";
    QTest::newRow("a line across a read's end") << upToTheEdge + "bc\r\nd";
    // clang-format on
}

void TestTipList::streamedAsLoaded()
{
    QFETCH(QByteArray, bytes);
    const TipList list = TipList::fromBytes(bytes);
    // From a buffer smaller than a line to one that holds the whole file.
    for (const qsizetype buffer : {16, 17, 31, 64, 1000, 256 * 1024}) {
        QStringList streamed;
        const LoadResult result = forEachLine(
            bytes,
            [&](LineSource &line, TipList::Encoding encoding) {
                streamed << decodedSource(line, encoding);
                return true;
            },
            buffer);
        QVERIFY(result.ok());
        // QVERIFY2 is used instead of QCOMPARE so that a failure names the buffer size.
        QVERIFY2(streamed == entries(list), qPrintable(QStringLiteral("buffer of %1 bytes").arg(buffer)));
    }
    // And from the file itself.
    const QString path = m_env->path(QStringLiteral("hadith.dat"));
    writeFile(path, bytes);
    QStringList streamed;
    QVERIFY(forEachLine(path, [&](LineSource &line, TipList::Encoding encoding) {
                streamed << decodedSource(line, encoding);
                return true;
            }).ok());
    // The file read a piece at a time gives the same lines as the list built in memory.
    QCOMPARE(streamed, entries(list));
    // Counted alike, with nothing held.
    qint64 count = -1;
    // The limit is above the real count, so the count comes back exact.
    QVERIFY(countLines(path, list.count() + 5, count).ok());
    QCOMPARE(count, qint64(list.count()));
}

void TestTipList::countStopsPastEnough()
{
    const QString path = m_env->path(QStringLiteral("hadith.dat"));
    writeFile(path, joinedLines(100, "\r\n", [](qsizetype i) { return QByteArray::number(i); }));
    qint64 count = -1;
    QVERIFY(countLines(path, 5, count).ok());
    // With 100 lines and a limit of 5, counting stops at 6, one past the limit.
    QCOMPARE(count, qint64(6));
    QVERIFY(countLines(path, 100, count).ok());
    // A limit equal to the count gives the count itself, not one more.
    QCOMPARE(count, qint64(100));
    const LoadResult missing = countLines(m_env->path(QStringLiteral("none.dat")), 5, count);
    // A missing file gives NotFound, as LoadTips does.
    QCOMPARE(missing.status, LoadResult::Status::NotFound);
}

void TestTipList::streamStopsWhenAsked()
{
    int seen = 0;
    const LoadResult result = forEachLine(
        QByteArray("a\nb\nc\nd\n"), [&](LineSource &, TipList::Encoding) { return ++seen < 2; }, 16);
    QVERIFY(result.ok());
    QCOMPARE(seen, 2);
}

void TestTipList::ordered_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("next");

    // The next position is one past the current one, and it wraps to 1 past the count.
    QTest::newRow("start of run") << 0 << 10 << 1;
    QTest::newRow("middle") << 4 << 10 << 5;
    QTest::newRow("last wraps") << 10 << 10 << 1;
    QTest::newRow("far past the end") << 500 << 10 << 1;
    // With no tips, a position of 0 or more gives 1, while a negative position just goes up by
    // one.
    QTest::newRow("empty list from 0") << 0 << 0 << 1;
    QTest::newRow("empty list from 3") << 3 << 0 << 1;
    QTest::newRow("empty list keeps a negative index") << -5 << 0 << -4;
    QTest::newRow("empty list from -1") << -1 << 0 << 0;
    // With tips loaded a position outside the list never reaches the display.
    QTest::newRow("negative with tips") << -5 << 10 << 1;
    QTest::newRow("-1 with tips") << -1 << 10 << 1;
    // INT_MAX as the current position still gives 1, with no wrap to a negative number.
    QTest::newRow("largest index does not overflow") << INT_MAX << 10 << 1;
    QTest::newRow("largest index, empty list") << INT_MAX << 0 << 1;
    QTest::newRow("largest index, largest list") << INT_MAX << INT_MAX << 1;
    QTest::newRow("smallest index") << INT_MIN << 10 << 1;
}

void TestTipList::ordered()
{
    QFETCH(int, current);
    QFETCH(int, count);
    QTEST(int(nextOrderedIndex(current, count)), "next");
}

void TestTipList::random_data()
{
    QTest::addColumn<float>("r");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("pick");

    // The largest float below 1.
    const float belowOne = std::nextafter(1.0f, 0.0f);
    QTest::newRow("empty list") << 0.5f << 0 << 1;
    QTest::newRow("one tip, r 0") << 0.0f << 1 << 1;
    QTest::newRow("one tip, r near 1") << belowOne << 1 << 1;
    QTest::newRow("r 0") << 0.0f << 10 << 1;
    // These rows agree with floor(r × count) + 1: 0.5 × 10 = 5 gives 6, and 0.09999 × 10 = 0.9999
    // gives 1.
    QTest::newRow("r 0.5") << 0.5f << 10 << 6;
    QTest::newRow("r 0.09999") << 0.09999f << 10 << 1;
    QTest::newRow("r 0.1") << 0.1f << 10 << 2; // 0.1f is a little above 0.1
    QTest::newRow("r just below 1") << belowOne << 10 << 10;
    // With INT_MAX tips the largest r picks 127 below the last tip, not the last tip itself.
    QTest::newRow("r just below 1, huge list") << belowOne << INT_MAX << INT_MAX - 127;
}

void TestTipList::random()
{
    QFETCH(float, r);
    QFETCH(int, count);
    QTEST(int(nextRandomIndex(r, count)), "pick");
}

void TestTipList::randomIsRepeatableWithASeed()
{
    TipRandom a, b;
    a.seed(42);
    b.seed(42);
    for (int i = 0; i < 100; ++i) {
        const float r = a.next();
        QCOMPARE(r, b.next());
        // Every draw lies in [0, 1).
        QVERIFY(r >= 0.0f && r < 1.0f);
    }
    // Once an override is set, next() returns its value in place of the generator's.
    a.setOverride([] { return 0.25f; });
    QCOMPARE(a.next(), 0.25f);
}

void TestTipList::randomCoversTheListEvenly()
{
    // Chi-square against a uniform spread over 10 tips; 27.88 is the 0.1%
    // point for 9 degrees of freedom, and the seed is fixed.
    TipRandom rng;
    // A fixed seed makes the counts, and so the chi-square value, the same on every run.
    rng.seed(20261213);
    constexpr int kTips = 10;
    constexpr int kDraws = 100000;
    // The array has one slot more than kTips so the 1-based pick can index it directly; slot 0
    // stays unused.
    int hits[kTips + 1] = {};
    for (int i = 0; i < kDraws; ++i) {
        const qint32 pick = nextRandomIndex(rng.next(), kTips);
        QVERIFY(pick >= 1 && pick <= kTips);
        ++hits[pick];
    }
    // 100000 draws over 10 tips means 10000 draws expected per tip.
    const double expected = double(kDraws) / kTips;
    double chi2 = 0;
    for (int i = 1; i <= kTips; ++i)
        chi2 += (hits[i] - expected) * (hits[i] - expected) / expected;
    QVERIFY2(chi2 < 27.88, qPrintable(QStringLiteral("chi-square %1").arg(chi2)));
}

void TestTipList::displayIndex_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("shown");
    QTest::newRow("inside") << 3 << 10 << 3;
    QTest::newRow("first") << 1 << 10 << 1;
    QTest::newRow("last") << 10 << 10 << 10;
    // Any position outside 1 to count is shown as 1.
    QTest::newRow("above the count") << 11 << 10 << 1;
    QTest::newRow("zero") << 0 << 10 << 1;
    QTest::newRow("negative") << -3 << 10 << 1;
}

void TestTipList::displayIndex()
{
    QFETCH(int, index);
    QFETCH(int, count);
    QTEST(int(quenrith::displayIndex(index, count)), "shown");
}

QTEST_GUILESS_MAIN(TestTipList)
#include "tst_tiplist.moc"
