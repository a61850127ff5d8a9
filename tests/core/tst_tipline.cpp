// Splitting one line of the collection into saying, source and narrator.

#include "core/tip_line.h"

#include <QtTest/QTest>

using quenrith::splitTipLine;

class TestTipLine : public QObject
{
    Q_OBJECT

private slots:
    void split_data();
    void split();
};

void TestTipLine::split_data()
{
    // clang-format off
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("saying");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("narrator");
    QTest::addColumn<bool>("hasSource");
    QTest::addColumn<int>("dollarPos");
    QTest::addColumn<int>("starPos");

    QTest::newRow("all three parts")
        << "Smile.$Tirmidhi 1956*Abu Dharr" << "Smile." << "Tirmidhi 1956" << "Abu Dharr" << true << 7 << 21;
    QTest::newRow("empty source") << "S$*N" << "S" << "" << "N" << true << 2 << 3;
    QTest::newRow("empty narrator") << "S$src*" << "S" << "src" << "" << true << 2 << 6;
    QTest::newRow("begins with $") << "$src*nar" << "" << "src" << "nar" << true << 1 << 5;
    QTest::newRow("spaces are kept") << " a $ b * c " << " a " << " b " << " c " << true << 4 << 8;
    QTest::newRow("a later * belongs to the narrator")
        << "a$b*c*d" << "a" << "b" << "c*d" << true << 2 << 4;
    QTest::newRow("empty line") << "" << "" << "" << "" << false << 0 << 0;
    QTest::newRow("only $") << "$" << "" << "" << "" << true << 1 << 0;
    QTest::newRow("only *") << "*" << "*" << "" << "" << false << 0 << 1;
    QTest::newRow("$*$*") << "$*$*" << "" << "" << "$*" << true << 1 << 2;
    QTest::newRow("unicode")
        << QStringLiteral("إنما الأعمال بالنيات$البخاري ١*عمر")
        << QStringLiteral("إنما الأعمال بالنيات") << QStringLiteral("البخاري ١")
        << QStringLiteral("عمر") << true << 21 << 31;

    // A line without "$" is a saying only: no source or narrator may be
    // carried over from another tip.
    QTest::newRow("no $") << "Just a saying" << "Just a saying" << "" << "" << false << 0 << 0;
    QTest::newRow("no $ but a *") << "a*b" << "a*b" << "" << "" << false << 0 << 2;

    // "$" with no "*" after it: the source is the rest of the line.
    QTest::newRow("$ without *") << "say$src" << "say" << "src" << "" << true << 4 << 0;
    QTest::newRow("* before $") << "a*b$src" << "a*b" << "src" << "" << true << 4 << 2;
    QTest::newRow("* before and after $") << "a*b$c*d" << "a*b" << "c" << "d" << true << 4 << 2;

    // A second "$" after the "*": the narrator is the whole rest, and the
    // saying gets nothing of it.
    QTest::newRow("second $ in the narrator")
        << "abcd$src*xyz$12345" << "abcd" << "src" << "xyz$12345" << true << 5 << 9;
    // clang-format on
}

void TestTipLine::split()
{
    QFETCH(QString, line);
    const auto parts = splitTipLine(line);
    QTEST(parts.saying, "saying");
    QTEST(parts.source, "source");
    QTEST(parts.narrator, "narrator");
    QTEST(parts.hasSource, "hasSource");
    QTEST(int(parts.dollarPos), "dollarPos");
    QTEST(int(parts.starPos), "starPos");
}

QTEST_GUILESS_MAIN(TestTipLine)
#include "tst_tipline.moc"
