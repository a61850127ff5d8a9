// A tip worked on as the collection's bytes: the terminal's printed form,
// the blank test and the window's split must each be what the decoded line
// gives, for a line in memory and for one read a piece at a time.

#include "core/line_stream.h"
#include "core/tip_attribution.h"
#include "core/tip_bytes.h"
#include "core/tip_line.h"
#include "core/tip_list.h"

#include <QtTest/QTest>

using namespace quenrith;
using Encoding = TipList::Encoding;

Q_DECLARE_METATYPE(TipList::Encoding)

namespace {

// A line handed over `piece` bytes at a time, as a line too long for the
// reading buffer is.
class PiecewiseLine : public LineSource
{
public:
    PiecewiseLine(QByteArray bytes, qsizetype piece) : m_bytes(std::move(bytes)), m_piece(piece) {}
    QByteArrayView whole() const override { return {}; }
    qsizetype size() const override { return m_bytes.size(); }
    QByteArrayView from(qsizetype offset) override
    {
        return QByteArrayView(m_bytes).sliced(offset, qMin(m_piece, m_bytes.size() - offset));
    }
    QByteArrayView before(qsizetype offset) override
    {
        const qsizetype length = qMin(m_piece, offset);
        return QByteArrayView(m_bytes).sliced(offset - length, length);
    }

private:
    QByteArray m_bytes;
    qsizetype m_piece;
};

QByteArray printed(const std::function<void(TipOutput &)> &print)
{
    QByteArray bytes;
    TipOutput out([&bytes](QByteArrayView written) {
        bytes += written;
        return true;
    });
    print(out);
    out.flush();
    return bytes;
}

} // namespace

class TestTipBytes : public QObject
{
    Q_OBJECT

private slots:
    void asTheDecodedLine_data();
    void asTheDecodedLine();
    void longPartsAreCut_data();
    void longPartsAreCut();
    void outputStopsAtAFailedWrite();
};

void TestTipBytes::asTheDecodedLine_data()
{
    // clang-format off
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<Encoding>("encoding");

    const auto utf8 = [](const char *name, const QByteArray &line) {
        QTest::newRow(name) << line << Encoding::Utf8;
    };
    utf8("a whole tip", "Saying.$Source 1*Narrator 1");
    utf8("spaces and tabs around each part", " \t Saying. \t$  Source  *\tNarrator\t ");
    utf8("no $", "  Only a saying  ");
    utf8("no $ but a *", "a * b");
    utf8("* before $", "a*b$src");
    utf8("* before and after $", " a*b $ c * d ");
    utf8("$ without *", "say $ src ");
    utf8("only $", "$");
    utf8("$*$*", "$*$*");
    utf8("empty", "");
    utf8("blank: ASCII white space", " \t\v\f ");
    utf8("blank: no-break space, ideographic space, line separator",
         "\xC2\xA0\xE3\x80\x80\xE2\x80\xA8");
    utf8("U+0085 and U+2003 are white space", "\xC2\x85\xE2\x80\x83Saying\xE2\x80\x83$\xC2\x85S\xC2\x85*N\xC2\xA0");
    utf8("U+200B and U+FEFF are not white space", "\xE2\x80\x8BSaying\xEF\xBB\xBF$S*\xEF\xBB\xBF");
    utf8("Arabic, with spaces", "  \xD9\x82\xD9\x84 $ \xD9\x85 * \xD8\xB9  ");
    utf8("four-byte characters at the edges", "\xF0\x9F\x8C\x99 x \xF0\x9F\x8C\x99$\xF0\x9F\x8C\x99*\xF0\x9F\x8C\x99");
    utf8("only a narrator", "$ * Someone");
    utf8("only a source", " $Book 1* ");
    utf8("NUL bytes", QByteArray("a\0b$\0*\0", 7));

    const auto cp1252 = [](const char *name, const QByteArray &line) {
        QTest::newRow(name) << line << Encoding::Windows1252;
    };
    cp1252("Windows-1252 tip", "Caf\xE9 \x93ok\x94$S\xE9*N\xE9");
    cp1252("Windows-1252: A0 is white space, 85 is an ellipsis", "\xA0Saying\x85\xA0$\xA0S*\x85");
    cp1252("Windows-1252 blank", "\xA0 \t\xA0");
    // clang-format on
}

void TestTipBytes::asTheDecodedLine()
{
    QFETCH(QByteArray, line);
    QFETCH(Encoding, encoding);
    const QString decoded = TipList::decode(line, encoding);
    const TipParts expectedParts = splitTipLine(decoded);
    const QByteArray expected = tipWithAttribution(expectedParts).toUtf8() + '\n';
    const bool blank = decoded.trimmed().isEmpty();

    QCOMPARE(isBlankLine(line, encoding), blank);
    QCOMPARE(printed([&](TipOutput &out) { appendPrintedTip(line, encoding, out); }), expected);
    // Read a piece at a time: at least four bytes a piece, as promised.
    for (const qsizetype piece : {4, 5, 7, 64}) {
        PiecewiseLine pieces(line, piece);
        QCOMPARE(isBlankLine(pieces, encoding), blank);
        QCOMPARE(printed([&](TipOutput &out) { appendPrintedTip(pieces, encoding, out); }), expected);
    }

    const TipParts parts = splitTipLine(line, encoding, 1000);
    QCOMPARE(parts.saying, expectedParts.saying);
    QCOMPARE(parts.source, expectedParts.source);
    QCOMPARE(parts.narrator, expectedParts.narrator);
    QCOMPARE(parts.hasSource, expectedParts.hasSource);
    QCOMPARE(parts.dollarPos, expectedParts.dollarPos);
    QCOMPARE(parts.starPos, expectedParts.starPos);
}

// The window shows a part only so far: a longer one is decoded to the limit
// and one character more, the positions still counting the whole line.
void TestTipBytes::longPartsAreCut_data()
{
    // clang-format off
    QTest::addColumn<QByteArray>("unit");     // repeated to make each part
    QTest::addColumn<Encoding>("encoding");
    QTest::addColumn<QString>("decodedUnit");

    QTest::newRow("ASCII") << QByteArray("ab") << Encoding::Utf8 << QStringLiteral("ab");
    QTest::newRow("Arabic") << QByteArray("\xD9\x82") << Encoding::Utf8 << QStringLiteral("\u0642");
    QTest::newRow("three-byte UTF-8") << QByteArray("\xE2\x82\xAC") << Encoding::Utf8 << QStringLiteral("€");
    QTest::newRow("four-byte UTF-8") << QByteArray("\xF0\x9F\x8C\x99") << Encoding::Utf8 << QStringLiteral("🌙");
    QTest::newRow("Windows-1252") << QByteArray("\xE9\x80") << Encoding::Windows1252 << QStringLiteral("é€");
    // clang-format on
}

void TestTipBytes::longPartsAreCut()
{
    QFETCH(QByteArray, unit);
    QFETCH(Encoding, encoding);
    QFETCH(QString, decodedUnit);
    const qsizetype limit = 50;
    const QByteArray part = unit.repeated(200);
    const QString decodedPart = decodedUnit.repeated(200);
    const QByteArray line = part + "$" + part + "*" + part;

    const TipParts parts = splitTipLine(line, encoding, limit);
    for (const QString &cut : {parts.saying, parts.source, parts.narrator}) {
        QCOMPARE(cut.size(), limit + 1);
        QCOMPARE(cut, decodedPart.first(limit + 1));
    }
    QCOMPARE(parts.dollarPos, qint32(decodedPart.size() + 1));
    QCOMPARE(parts.starPos, qint32(2 * decodedPart.size() + 2));
    QVERIFY(parts.hasSource);

    // A part of just the limit comes whole.
    const QString exact = decodedPart.first(limit);
    const QByteArray exactBytes =
        encoding == Encoding::Utf8 ? exact.toUtf8() : part.first(limit * unit.size() / decodedUnit.size());
    QCOMPARE(splitTipLine(exactBytes, encoding, limit).saying, exact);
}

void TestTipBytes::outputStopsAtAFailedWrite()
{
    // The second write fails: the buffers after it are never handed on.
    int writes = 0;
    TipOutput out([&writes](QByteArrayView) { return ++writes < 2; });
    out.append(QByteArray(1024 * 1024, 'x'));
    QVERIFY(out.failed());
    QCOMPARE(writes, 2);
    out.append(QByteArray(1024 * 1024, 'x'));
    out.append('x');
    QVERIFY(!out.flush());
    QCOMPARE(writes, 2);
}

QTEST_GUILESS_MAIN(TestTipBytes)
#include "tst_tip_bytes.moc"
