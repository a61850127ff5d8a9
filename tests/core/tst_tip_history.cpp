// The history of tips shown in a run, which back and forward step through.

#include "core/tip_history.h"

#include <QStringList>
#include <QtTest/QTest>

using namespace quenrith;

class TestTipHistory : public QObject
{
    Q_OBJECT

private slots:
    void history_data();
    void history();
    void historyIsBounded();
};

// Steps: a number records that tip as shown; "<" and ">" step back and
// forward; the expected tip after each step follows in `after`.
void TestTipHistory::history_data()
{
    // clang-format off
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("canBack");
    QTest::addColumn<bool>("canForward");

    QTest::newRow("nothing shown") << "< >" << "0 0" << false << false;
    QTest::newRow("one tip") << "5 <" << "5 5" << false << false;
    QTest::newRow("back and forward") << "1 2 3 < < > " << "1 2 3 2 1 2" << true << true;
    QTest::newRow("back past the first stays") << "4 7 < < <" << "4 7 4 4 4" << false << true;
    QTest::newRow("forward past the last stays") << "4 7 < > >" << "4 7 4 7 7" << true << false;
    QTest::newRow("a new tip after going back drops the ones ahead")
        << "1 2 3 < < 9 < < >" << "1 2 3 2 1 9 1 1 9" << true << false;
    // Seen 35, 42, 22, 40; back to 35, forward to 22; Next gives 17: back is 22.
    QTest::newRow("back, forward, then a new tip")
        << "35 42 22 40 < < < > > 17 <" << "35 42 22 40 22 42 35 42 22 17 22" << true << true;
    QTest::newRow("the same tip twice in a row counts once") << "6 6 <" << "6 6 6" << false << false;
    QTest::newRow("the tip on screen again after going back keeps the ones ahead")
        << "1 2 < 1 >" << "1 2 1 1 2" << true << false;
    QTest::newRow("the tip ahead shown anew replaces the rest")
        << "1 2 3 < < 2 >" << "1 2 3 2 1 2 2" << true << false;
    // clang-format on
}

void TestTipHistory::history()
{
    QFETCH(QString, steps);
    QFETCH(QString, after);
    QFETCH(bool, canBack);
    QFETCH(bool, canForward);

    TipHistory h;
    QStringList seen;
    qint32 current = 0;
    for (const QString &step : steps.split(u' ', Qt::SkipEmptyParts)) {
        if (step == u"<")
            current = h.canGoBack() ? h.back() : current;
        else if (step == u">")
            current = h.canGoForward() ? h.forward() : current;
        else
            h.record(current = step.toInt());
        seen << QString::number(current);
    }
    QCOMPARE(seen.join(u' '), after);
    QCOMPARE(h.canGoBack(), canBack);
    QCOMPARE(h.canGoForward(), canForward);
}

void TestTipHistory::historyIsBounded()
{
    TipHistory h;
    for (qint32 i = 1; i <= qint32(TipHistory::kMaxEntries) + 5; ++i)
        h.record(i);
    QCOMPARE(h.size(), qsizetype(TipHistory::kMaxEntries));
    qint32 first = 0;
    while (h.canGoBack())
        first = h.back();
    QCOMPARE(first, 6); // the oldest five were dropped
}

QTEST_GUILESS_MAIN(TestTipHistory)
#include "tst_tip_history.moc"
