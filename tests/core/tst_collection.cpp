// The collections shipped with the program: every line a saying, a source
// and a narrator, in UTF-8 with CR LF, as the window and the terminal mode
// expect them; and the English and its Arabic original line for line, each
// source written in the one form docs/collection.md gives.

#include "core/tip_line.h"
#include "core/tip_list.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QtTest/QTest>

#include <algorithm>

namespace {

const QString kEnglish = QStringLiteral(QUENRITH_SOURCE_DIR "/resources/hadith.dat");
const QString kArabic = QStringLiteral(QUENRITH_SOURCE_DIR "/resources/hadith-ar.dat");

quenrith::TipList load(const QString &path)
{
    quenrith::TipList list;
    if (!quenrith::LoadTips(path, list).ok())
        qWarning("cannot read %s", qPrintable(path));
    return list;
}

// Splits at `separator` outside parentheses.
QStringList splitOutside(const QString &text, const QString &separator)
{
    QStringList out;
    int depth = 0;
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'(')
            ++depth;
        else if (text.at(i) == u')')
            --depth;
        else if (depth == 0 && text.sliced(i).startsWith(separator)) {
            out << text.sliced(from, i - from);
            from = i + separator.size();
            i = from - 1;
        }
    }
    out << text.sliced(from);
    return out;
}

// How one language writes a source: the collections it names, the books
// that have no numbers, the scholars a grading may name, and its marks.
struct SourceForm {
    QStringList collections;
    QStringList unnumbered;
    QStringList scholars;
    QString between; // between two references
};

const SourceForm &englishForm()
{
    static const SourceForm form{
        {QStringLiteral("Sahih al-Bukhari"), QStringLiteral("Sahih Muslim"), QStringLiteral("Sunan Abi Dawud"),
         QStringLiteral("Jami at-Tirmidhi"), QStringLiteral("Sunan an-Nasa'i"), QStringLiteral("Sunan Ibn Majah"),
         QStringLiteral("Musnad Ahmad"), QStringLiteral("Sunan ad-Darimi"), QStringLiteral("Sunan ad-Daraqutni"),
         QStringLiteral("Muwatta Malik"), QStringLiteral("as-Sunan al-Kubra of al-Bayhaqi"),
         QStringLiteral("Kitab al-Hujjah of Nasr al-Maqdisi")},
        {QStringLiteral("Kitab al-Hujjah of Nasr al-Maqdisi")},
        {QStringLiteral("an-Nawawi"), QStringLiteral("at-Tirmidhi"), QStringLiteral("Ibn Rajab"),
         QStringLiteral("Ibn as-Salah"), QStringLiteral("al-Albani")},
        QStringLiteral("; ")};
    return form;
}

const SourceForm &arabicForm()
{
    static const SourceForm form{{QStringLiteral("صحيح البخاري"), QStringLiteral("صحيح مسلم"),
                                  QStringLiteral("سنن أبي داود"), QStringLiteral("جامع الترمذي"),
                                  QStringLiteral("سنن النسائي"), QStringLiteral("سنن ابن ماجه"),
                                  QStringLiteral("مسند أحمد"), QStringLiteral("سنن الدارمي"),
                                  QStringLiteral("سنن الدارقطني"), QStringLiteral("موطأ مالك"),
                                  QStringLiteral("السنن الكبرى للبيهقي"), QStringLiteral("الحجة لنصر المقدسي")},
                                 {QStringLiteral("الحجة لنصر المقدسي")},
                                 {QStringLiteral("النووي"), QStringLiteral("الترمذي"), QStringLiteral("ابن رجب"),
                                  QStringLiteral("ابن الصلاح"), QStringLiteral("الألباني")},
                                 QStringLiteral("؛ ")};
    return form;
}

// Why `source` is not in `form`, or empty. The numbers it gives, in order,
// go to `numbers`: a hadith number, or volume/page; the scholars its
// verdicts name first, in order, go to `graders`.
QString checkSource(const QString &source, const SourceForm &form, QStringList *numbers, QList<int> *graders)
{
    static const QRegularExpression reference(QStringLiteral("^(.+?)(?: (\\d+(?:/\\d+)?))?(?: \\(([^()]+)\\))?$"));
    const qsizetype stop = source.indexOf(QStringLiteral(". "));
    const QString references = stop < 0 ? source : source.first(stop);
    for (const QString &ref : splitOutside(references, form.between)) {
        const QRegularExpressionMatch m = reference.match(ref);
        if (!m.hasMatch() || !form.collections.contains(m.captured(1)))
            return QStringLiteral("'%1' names no known collection").arg(ref);
        if (m.captured(2).isEmpty() != form.unnumbered.contains(m.captured(1)))
            return QStringLiteral("'%1': a numbered collection without a number, or the reverse").arg(ref);
        if (!m.captured(2).isEmpty())
            *numbers << m.captured(2);
    }
    if (stop < 0)
        return {};
    // A grading: each verdict names who gave it, first in its parentheses.
    for (const QString &verdict : splitOutside(source.sliced(stop + 2), form.between)) {
        const qsizetype open = verdict.indexOf(u'(');
        if (open <= 0 || !verdict.endsWith(u')'))
            return QStringLiteral("the verdict '%1' names no scholar").arg(verdict);
        const QString who = verdict.sliced(open + 1);
        const auto scholar = std::find_if(form.scholars.begin(), form.scholars.end(),
                                          [&](const QString &s) { return who.startsWith(s); });
        if (scholar == form.scholars.end())
            return QStringLiteral("the verdict '%1' names no known scholar").arg(verdict);
        *graders << int(scholar - form.scholars.begin());
    }
    return {};
}

} // namespace

class TestCollection : public QObject
{
    Q_OBJECT

private slots:
    void bundled_data();
    void bundled();
    void englishBesideArabic();
};

void TestCollection::bundled_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("expectedCount");

    QTest::newRow("hadith.dat: an-Nawawi's forty-two") << kEnglish << 42;
    QTest::newRow("hadith-ar.dat: their Arabic original") << kArabic << 42;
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
        const quenrith::TipParts parts = quenrith::splitTipLine(line);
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

// The Arabic is shown above the English line for line: the same number of
// lines, the same references in the same order, each language in its own
// letters, and the Arabic without vowel marks (a wrong mark would change
// the text).
void TestCollection::englishBesideArabic()
{
    const quenrith::TipList english = load(kEnglish);
    const quenrith::TipList arabic = load(kArabic);
    QCOMPARE(arabic.count(), english.count());

    static const QRegularExpression arabicLetter(QStringLiteral("[\\x{0621}-\\x{064A}]"));
    static const QRegularExpression latinLetter(QStringLiteral("[A-Za-z]"));
    static const QRegularExpression vowelMark(QStringLiteral("[\\x{064B}-\\x{0652}\\x{0670}\\x{0640}]"));
    for (qint32 i = 1; i <= english.count(); ++i) {
        const QByteArray where = "line " + QByteArray::number(i);
        const quenrith::TipParts en = quenrith::splitTipLine(english.item(i));
        const quenrith::TipParts ar = quenrith::splitTipLine(arabic.item(i));

        for (const QChar c : english.item(i))
            QVERIFY2(c.unicode() >= 0x20 && c.unicode() < 0x7F, where + ": the English is not plain ASCII");
        for (const QString &part : {ar.saying, ar.narrator}) {
            QVERIFY2(part.contains(arabicLetter), where + ": Arabic without Arabic letters");
            QVERIFY2(!part.contains(latinLetter), where + ": Latin letters in the Arabic");
        }
        QVERIFY2(!arabic.item(i).contains(vowelMark), where + ": a vowel mark in the Arabic");
        QVERIFY2(en.saying.count(u'[') == en.saying.count(u']'), where + ": an unclosed bracket in the English");

        QStringList enNumbers, arNumbers;
        QList<int> enGraders, arGraders;
        const QString enWhy = checkSource(en.source, englishForm(), &enNumbers, &enGraders);
        QVERIFY2(enWhy.isEmpty(), qPrintable(where + ": " + enWhy));
        const QString arWhy = checkSource(ar.source, arabicForm(), &arNumbers, &arGraders);
        QVERIFY2(arWhy.isEmpty(), qPrintable(where + ": " + arWhy));
        QVERIFY2(enNumbers == arNumbers, qPrintable(where + ": " + enNumbers.join(u',') + " in English, "
                                                    + arNumbers.join(u',') + " in Arabic"));
        // A grading in one is a grading in the other, verdict for verdict,
        // each given by the same scholar.
        QCOMPARE(en.source.contains(QStringLiteral(". ")), ar.source.contains(QStringLiteral(". ")));
        QVERIFY2(enGraders == arGraders, where + ": the verdicts differ between the English and the Arabic");
    }
}

QTEST_GUILESS_MAIN(TestCollection)
#include "tst_collection.moc"
