// What the copy command and the terminal print for a tip: the saying, then
// who narrated it and where it is found.

#include "core/tip_attribution.h"
#include "core/tip_line.h"

#include <QtTest/QTest>

using namespace quenrith;

class TestTipAttribution : public QObject
{
    Q_OBJECT

private slots:
    void attribution_data();
    void attribution();
};

void TestTipAttribution::attribution_data()
{
    // clang-format off
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("text");

    // The saying comes first; the narrator and then the source in parentheses follow on a second
    // line.
    QTest::newRow("all three parts")
        << "Smile.$Tirmidhi 1956*Abu Dharr" << "Smile.\nNarrated by Abu Dharr (Tirmidhi 1956)";
    // splitTipLine keeps the spaces around each part; the printed text trims them.
    QTest::newRow("spaces around the marks are trimmed")
        << "  Smile. $ Tirmidhi 1956 * Abu Dharr " << "Smile.\nNarrated by Abu Dharr (Tirmidhi 1956)";
    QTest::newRow("no narrator") << "Smile.$Tirmidhi 1956*" << "Smile.\n(Tirmidhi 1956)";
    QTest::newRow("no source") << "Smile.$*Abu Dharr" << "Smile.\nNarrated by Abu Dharr";
    QTest::newRow("saying only") << "Smile." << "Smile.";
    // Both parts are empty, so no second line is added at all.
    QTest::newRow("$ and * with nothing after") << "Smile.$*" << "Smile.";
    // With no saying, the attribution line comes first and has no newline before it.
    QTest::newRow("no saying") << "$Tirmidhi*Abu Dharr" << "Narrated by Abu Dharr (Tirmidhi)";
    QTest::newRow("a * inside the narrator stays") << "S$src*A*B" << "S\nNarrated by A*B (src)";
    QTest::newRow("right-to-left text")
        << QStringLiteral("إنما الأعمال بالنيات$البخاري ١*عمر")
        << QStringLiteral("إنما الأعمال بالنيات\nNarrated by عمر (البخاري ١)");
    QTest::newRow("empty line") << "" << "";
    // clang-format on
}

void TestTipAttribution::attribution()
{
    QFETCH(QString, line);
    QFETCH(QString, text);
    // The line is split first and then formatted, so each row covers both steps together.
    QCOMPARE(tipWithAttribution(splitTipLine(line)), text);
}

QTEST_GUILESS_MAIN(TestTipAttribution)
#include "tst_tip_attribution.moc"
