// The collections shipped with the program: every line a saying, a source
// and a narrator, in UTF-8 with CR LF, as the window and the terminal mode
// expect them.

#include "tip_line.h"
#include "tip_list.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QtTest/QTest>

class TestCollection : public QObject
{
    Q_OBJECT

private slots:
    void bundled_data();
    void bundled();
};

void TestCollection::bundled_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("expectedCount");

    QTest::newRow("hadith.dat: an-Nawawi's forty-two")
        << QStringLiteral(QUENRITH_SOURCE_DIR "/resources/hadith.dat") << 42;
    // Any further collection shipped beside it follows the same rules.
    const QDir more(QStringLiteral(QUENRITH_SOURCE_DIR "/resources/collections"));
    const QStringList files = more.entryList({QStringLiteral("*.dat")}, QDir::Files, QDir::Name);
    for (const QString &name : files)
        QTest::newRow(qPrintable(name)) << more.filePath(name) << -1;
}

void TestCollection::bundled()
{
    QFETCH(QString, path);
    QFETCH(int, expectedCount);

    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
    const QByteArray bytes = file.readAll();

    QVERIFY2(!bytes.startsWith("\xEF\xBB\xBF"), "a byte-order mark");
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    QVERIFY2(!utf8.hasError(), "not valid UTF-8");
    QVERIFY2(bytes.endsWith("\r\n"), "the last line has no CR LF");
    // Every LF follows a CR and every CR comes before an LF.
    QCOMPARE(bytes.count('\r'), bytes.count("\r\n"));
    QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));

    quenrith::TipList list;
    QVERIFY(quenrith::LoadTips(path, list).ok());
    QCOMPARE(list.encoding(), quenrith::TipList::Encoding::Utf8);
    if (expectedCount >= 0)
        QCOMPARE(list.count(), expectedCount);
    QVERIFY(list.count() > 0);

    for (qint32 i = 1; i <= list.count(); ++i) {
        const QString line = list.item(i);
        const QByteArray where = path.toUtf8() + " line " + QByteArray::number(i);
        const quenrith::TipParts parts = quenrith::SplitTipLine(line);
        QVERIFY2(parts.hasSource, where.constData());
        QVERIFY2(parts.starPos > parts.dollarPos, where.constData());
        // One mark of each: a second one would move text between the parts.
        QVERIFY2(line.count(u'$') == 1 && line.count(u'*') == 1, where.constData());
        for (const QString &part : {parts.saying, parts.source, parts.narrator}) {
            QVERIFY2(!part.isEmpty(), where.constData());
            QVERIFY2(part == part.trimmed(), where.constData());
        }
        QVERIFY2(!line.contains(u'\t') && !line.contains(QChar(0)), where.constData());
    }
}

QTEST_GUILESS_MAIN(TestCollection)
#include "tst_collection.moc"
