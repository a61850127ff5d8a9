// What the main window's text box draws: the Arabic in its own face at the
// right, the English at the left with a ragged edge, the full reference
// under them (smaller, muted, readable), and, where no font can draw Arabic
// letters, one message instead of a silent blank.
//
// Run three ways (see CMakeLists.txt): with the system's fonts, and with
// fontconfig limited to the Arabic face alone ("amiri-only") or to a face
// without Arabic letters ("no-arabic"), named in QUENRITH_FONT_CASE.

#include "forms/common/arabic_font.h"
#include "forms/common/contrast.h"
#include "forms/common/user_warning.h"
#include "forms/frmTip/frmTip.h"
#include "forms/frmTip/tip_context_menu.h"
#include "forms/frmTip/tip_text_view.h"
#include "lifetime/program_lifetime.h"
#include "settings/settings.h"
#include "tests/common/window_fixture.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QRawFont>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest/QTest>

#include <cmath>
#include <memory>

using namespace quenrith;

namespace {

QString fontCase()
{
    return qEnvironmentVariable("QUENRITH_FONT_CASE", QStringLiteral("system"));
}

// Plainly artificial: "test saying N" in Arabic, and English long enough
// to wrap over several lines of the box.
QString arabicSaying(int n)
{
    return QStringLiteral("قول تجريبي رقم %1").arg(n);
}
QString englishSaying(int n)
{
    return QStringLiteral("Saying %1 is a sample line of words, long enough to run over several lines of the box, "
                          "with short and long words mixed so that lines end at different places: a, an, "
                          "extraordinarily, be, unquestionably, of, it, notwithstanding, so.")
        .arg(n);
}
// A source long enough that its label must shrink or cut it.
QString longSource(int n)
{
    return QStringLiteral("Collection A %1; Collection B %2 (Narrator Two); Collection C %3. Graded sound by its "
                          "routes together (Scholar One); weak in its chain (Scholar Two, Book of Gradings 77)")
        .arg(n)
        .arg(n + 100)
        .arg(n + 200);
}

QByteArray englishTips()
{
    QByteArray out;
    for (int i = 1; i <= 4; ++i) {
        const QString source = i == 2 ? longSource(i) : QStringLiteral("Source %1").arg(i);
        out += (englishSaying(i) + u'$' + source + QStringLiteral("*Narrator %1\r\n").arg(i)).toUtf8();
    }
    return out;
}

QByteArray arabicTips()
{
    QByteArray out;
    for (int i = 1; i <= 4; ++i)
        out += (arabicSaying(i) + QStringLiteral("$مصدر %1*راو %1\r\n").arg(i)).toUtf8();
    return out;
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

QTextBlock blockWithText(const QPlainTextEdit *box, const QString &text)
{
    for (QTextBlock b = box->document()->begin(); b.isValid(); b = b.next()) {
        if (b.text() == text)
            return b;
    }
    return {};
}

// The families of the faces the block's letters are drawn in: its text
// laid out in the font its format asks for, as the box lays it out.
QStringList drawnFamilies(const QTextBlock &block)
{
    QTextLayout layout(block.text(), block.charFormat().font());
    layout.beginLayout();
    while (layout.createLine().isValid()) {
    }
    layout.endLayout();
    QStringList families;
    for (const QGlyphRun &run : layout.glyphRuns())
        families << run.rawFont().familyName();
    families.removeDuplicates();
    return families;
}

// The box's viewport as drawn; the rows of `block` within it.
struct Drawn {
    QImage image;
    int top = 0, bottom = 0;
};

Drawn draw(QPlainTextEdit *box, const QTextBlock &block)
{
    Drawn d;
    d.image = box->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal scale = d.image.devicePixelRatio();
    // From the top of the block's first line to the bottom of its last.
    QTextCursor at(block);
    const int top = box->cursorRect(at).top();
    at.movePosition(QTextCursor::EndOfBlock);
    const int bottom = box->cursorRect(at).bottom();
    d.top = qMax(0, int(top * scale));
    d.bottom = qMin(d.image.height(), int((bottom + 1) * scale));
    return d;
}

// The leftmost and rightmost columns holding ink (far from the background).
std::pair<int, int> inkColumns(const Drawn &d, QRgb background)
{
    int left = d.image.width(), right = -1;
    for (int y = d.top; y < d.bottom; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(d.image.constScanLine(y));
        for (int x = 0; x < d.image.width(); ++x) {
            const int diff = qAbs(qGray(line[x]) - qGray(background));
            if (diff > 96) {
                left = qMin(left, x);
                right = qMax(right, x);
            }
        }
    }
    return {left, right};
}

} // namespace

class TestTipTextView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void arabicFaceAndSide();
    void englishIsRagged();
    void noArabicFontIsSaidOnce();

    void fullReference_data();
    void fullReference();
    void fullReferenceTurnedOff();
    void referenceColourReadsInEveryLook_data();
    void referenceColourReadsInEveryLook();

private:
    frmTip *load();
    Settings settings() const { return Settings(Settings::applicationName()); }

    std::unique_ptr<WindowFixture> m_fx;
    QStringList m_warnings;
};

void TestTipTextView::initTestCase()
{
#ifdef QUENRITH_ARABIC_FONT_DIR
    // As the program does at start where the face is shipped beside it.
    QVERIFY(arabic_font::loadShipped(QStringLiteral(QUENRITH_ARABIC_FONT_DIR)));
#endif
    qInfo("fonts: %s; the Arabic face: \"%s\"", qPrintable(fontCase()), qPrintable(arabic_font::family()));
    if (fontCase() == QLatin1String("no-arabic"))
        QVERIFY2(arabic_font::family().isEmpty(), qPrintable(QFontDatabase::families().join(u',')));
    else
        QCOMPARE(arabic_font::family(), QStringLiteral("Amiri"));
}

void TestTipTextView::init()
{
    m_fx = std::make_unique<WindowFixture>(englishTips());
    QVERIFY(writeFile(QFileInfo(m_fx->dataFile).absolutePath() + QStringLiteral("/hadith-ar.dat"), arabicTips()));
    m_warnings.clear();
    setUserWarningReceiver([this](const QString &text) { m_warnings << text; });
#ifdef QUENRITH_ARABIC_FONT_DIR
    arabic_font::loadShipped(QStringLiteral(QUENRITH_ARABIC_FONT_DIR));
#endif
    // Tip 2 first, in order.
    QVERIFY(settings().saveOptions({StartAtLogin::On, false, true, QStringLiteral("1")}));
}

void TestTipTextView::cleanup()
{
    WindowFixture::closeWindows();
    m_fx.reset();
}

frmTip *TestTipTextView::load()
{
    frmTip *w = frmTip::instance();
    w->show();
    return QTest::qWaitForWindowExposed(w) ? w : nullptr;
}

// The Arabic above the English is drawn in the Arabic face, larger than the
// English, and lies at the box's right; the English starts at the left.
void TestTipTextView::arabicFaceAndSide()
{
    if (fontCase() == QLatin1String("no-arabic"))
        QSKIP("no face here draws Arabic");
    QVERIFY(settings().setShowArabic(true));
    frmTip *w = load();
    QVERIFY(w);
    QPlainTextEdit *box = w->ui().TipText;
    const QTextBlock arabic = blockWithText(box, arabicSaying(2));
    const QTextBlock english = blockWithText(box, englishSaying(2));
    QVERIFY(arabic.isValid());
    QVERIFY(english.isValid());
    QVERIFY(arabic.blockNumber() < english.blockNumber());

    QCOMPARE(drawnFamilies(arabic), QStringList{QStringLiteral("Amiri")});
    if (fontCase() == QLatin1String("system"))
        QVERIFY2(!drawnFamilies(english).contains(QStringLiteral("Amiri")),
                 qPrintable(drawnFamilies(english).join(u',')));
    const auto pointSize = [](const QTextBlock &b) { return QFontInfo(b.charFormat().font()).pointSizeF(); };
    QVERIFY2(pointSize(arabic) > pointSize(english),
             qPrintable(QStringLiteral("%1 against %2").arg(pointSize(arabic)).arg(pointSize(english))));

    // On the screen: ink in the Arabic's rows, all of it in the right half
    // and reaching the right margin; the English from the left margin.
    const QRgb base = box->palette().color(QPalette::Base).rgb();
    const int width = box->viewport()->width();
    const Drawn arabicDrawn = draw(box, arabic);
    const qreal scale = arabicDrawn.image.devicePixelRatio();
    const auto [aLeft, aRight] = inkColumns(arabicDrawn, base);
    QVERIFY2(aRight >= 0, "no Arabic drawn");
    const int margin = int(box->document()->documentMargin() * scale);
    QVERIFY2(aLeft > width * scale / 2, qPrintable(QString::number(aLeft)));
    QVERIFY2(aRight >= width * scale - margin - 4 * scale, qPrintable(QString::number(aRight)));
    const auto [eLeft, eRight] = inkColumns(draw(box, english), base);
    QVERIFY2(eRight >= 0, "no English drawn");
    QVERIFY2(eLeft <= margin + 3 * scale, qPrintable(QString::number(eLeft)));
    QVERIFY(m_warnings.isEmpty());
}

// Every line of the English but the last keeps its natural width: spaces
// are not stretched to fill the line.
void TestTipTextView::englishIsRagged()
{
    QVERIFY(settings().setShowArabic(true));
    frmTip *w = load();
    QVERIFY(w);
    const QTextBlock english = blockWithText(w->ui().TipText, englishSaying(2));
    QVERIFY(english.isValid());
    QTextLayout *layout = english.layout();
    QVERIFY2(layout->lineCount() >= 3, qPrintable(QString::number(layout->lineCount())));
    int shortLines = 0;
    for (int i = 0; i < layout->lineCount() - 1; ++i) {
        const QTextLine line = layout->lineAt(i);
        const QString text = english.text();
        int last = line.textStart() + line.textLength();
        while (last > line.textStart() && text.at(last - 1).isSpace())
            --last; // the spaces the line breaks at are not drawn
        const qreal end = line.cursorToX(last);
        const qreal start = line.cursorToX(line.textStart());
        // Drawn no wider than its letters and spaces need.
        QVERIFY2(qAbs((end - start) - line.naturalTextWidth()) < 1.5,
                 qPrintable(QStringLiteral("line %1: %2 drawn, %3 natural")
                                .arg(i)
                                .arg(end - start)
                                .arg(line.naturalTextWidth())));
        if (line.naturalTextWidth() < line.width() - 4)
            ++shortLines;
    }
    QVERIFY(shortLines > 0);
}

// With no face for Arabic letters the text is kept (a screen reader still
// reads it, Copy still copies it) and the user is told once, not at every
// saying.
void TestTipTextView::noArabicFontIsSaidOnce()
{
    if (fontCase() != QLatin1String("no-arabic"))
        QSKIP("a face here draws Arabic");
    QVERIFY(settings().setCollection(QStringLiteral("Arabic")));
    frmTip *w = load();
    QVERIFY(w);
    QTRY_COMPARE(m_warnings.size(), 1);
    QVERIFY2(m_warnings.first().contains(QStringLiteral("Arabic"))
                 && m_warnings.first().contains(QStringLiteral("font")),
             qPrintable(m_warnings.first()));
    QVERIFY(w->ui().TipText->toPlainText().contains(arabicSaying(2)));
    w->ui().cmdNextTip->click();
    QVERIFY(w->ui().TipText->toPlainText().contains(arabicSaying(3)));
    QTest::qWait(50);
    QCOMPARE(m_warnings.size(), 1);
}

// The whole source, with its grading, is the box's last paragraph, smaller
// than the saying; the label keeps its fitted or cut form; copying still
// takes the whole.
void TestTipTextView::fullReference_data()
{
    QTest::addColumn<int>("tip");
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("labelCut");

    QTest::newRow("long source, cut in its label") << 2 << longSource(2) << true;
    QTest::newRow("short source") << 3 << QStringLiteral("Source 3") << false;
}

void TestTipTextView::fullReference()
{
    QFETCH(int, tip);
    QFETCH(QString, source);
    QFETCH(bool, labelCut);
    QVERIFY(settings().saveOptions({StartAtLogin::On, false, true, QString::number(tip - 1)}));
    frmTip *w = load();
    QVERIFY(w);
    QPlainTextEdit *box = w->ui().TipText;
    QVERIFY(settings().showFullReference()); // on unless turned off

    const QTextBlock last = box->document()->lastBlock();
    QCOMPARE(last.text(), source);
    QVERIFY(tip_text::isReference(last));
    QCOMPARE(tip_text::sayingText(box), englishSaying(tip));
    QVERIFY(box->toPlainText().startsWith(englishSaying(tip)));
    const QTextBlock saying = box->document()->firstBlock();
    QVERIFY(QFontInfo(last.charFormat().font()).pointSizeF() < QFontInfo(saying.charFormat().font()).pointSizeF());

    QLabel *label = w->ui().Label3;
    QCOMPARE(label->text().endsWith(u'\u2026'), labelCut);
    QCOMPARE(label->toolTip(), source);

    w->findChild<QAction *>(QStringLiteral("actCopyWithAttribution"))->trigger();
    QVERIFY2(QGuiApplication::clipboard()->text().contains(source),
             qPrintable(QGuiApplication::clipboard()->text()));
}

// Unticked in the menu: the box holds the saying alone, and so it stays
// after a restart.
void TestTipTextView::fullReferenceTurnedOff()
{
    frmTip *w = load();
    QVERIFY(w);
    auto *check = w->findChild<QAction *>(QStringLiteral("actShowFullReference"));
    QVERIFY(check);
    QVERIFY(check->isCheckable());
    QVERIFY(check->isChecked());
    QCOMPARE(check->text(), QStringLiteral("Show &Full Reference"));
    check->trigger();
    QVERIFY(!check->isChecked());
    QCOMPARE(w->ui().TipText->toPlainText(), englishSaying(2));
    QCOMPARE(settings().showFullReference(), false);

    delete w;
    QVERIFY(settings().saveOptions({StartAtLogin::On, false, true, QStringLiteral("1")}));
    w = load();
    QVERIFY(w);
    QCOMPARE(w->ui().TipText->toPlainText(), englishSaying(2));
    QVERIFY(!w->findChild<QAction *>(QStringLiteral("actShowFullReference"))->isChecked());
    w->findChild<QAction *>(QStringLiteral("actShowFullReference"))->trigger();
    QCOMPARE(w->ui().TipText->document()->lastBlock().text(), longSource(2));
}

// Muted, yet at least 4.5:1 against the box's background, in light and
// dark colours, and drawn in that colour.
void TestTipTextView::referenceColourReadsInEveryLook_data()
{
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("base");
    QTest::newRow("light") << QColor(Qt::black) << QColor(Qt::white);
    QTest::newRow("dark") << QColor(220, 220, 220) << QColor(30, 30, 30);
    QTest::newRow("grey on white") << QColor(90, 90, 90) << QColor(Qt::white);
    QTest::newRow("low contrast theme") << QColor(120, 120, 120) << QColor(250, 250, 250);
}

void TestTipTextView::referenceColourReadsInEveryLook()
{
    QFETCH(QColor, text);
    QFETCH(QColor, base);
    QPalette palette;
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Base, base);
    const QColor muted = tip_text::referenceColor(palette);
    QVERIFY2(contrast::ratio(muted, base) >= 4.5 || muted == text, qPrintable(muted.name()));
    // Muted where the text colour leaves room for it.
    if (contrast::ratio(text, base) > 7)
        QVERIFY2(muted != text, qPrintable(muted.name()));

    frmTip *w = load();
    QVERIFY(w);
    QPlainTextEdit *box = w->ui().TipText;
    box->setPalette(palette);
    const QTextBlock last = box->document()->lastBlock();
    QVERIFY(tip_text::isReference(last));
    const QList<QTextLayout::FormatRange> formats = last.textFormats();
    QVERIFY(!formats.isEmpty());
    QCOMPARE(formats.first().format.foreground().color(), muted);
}

QTEST_MAIN(TestTipTextView)
#include "tst_tip_text_view.moc"
