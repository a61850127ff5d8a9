#include "forms/frmTip/frmTip.h"

#include "core/collection_location.h"
#include "core/native_path.h"
#include "core/tip_attribution.h"
#include "core/tip_bytes.h"
#include "core/tip_line.h"
#include "core/user_paths.h"
#include "forms/Form1/Form1.h"
#include "forms/common/accessibility.h"
#include "forms/common/artwork.h"
#include "forms/common/control_factory.h"
#include "forms/common/twip_layout.h"
#include "forms/common/user_warning.h"
#include "forms/frmAbout/frmAbout.h"
#include "forms/frmTip/tip_announcer.h"
#include "forms/frmTip/tip_context_menu.h"
#include "forms/frmTip/tip_picture.h"
#include "forms/frmTip/tip_text_view.h"
#include "forms/options/options.h"
#include "lifetime/session_end.h"
#include "settings/settings.h"
#include "startup/register_startup.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTextCursor>
#include <QTextOption>
#include <QTimer>

namespace quenrith {

namespace {

void showWindow(QWidget *window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

frmTip::frmTip(QWidget *parent)
    : Form(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                       | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmTip"));
    setWindowTitle(QStringLiteral("Quenrith Version 1.0"));
    setWindowIcon(artwork::programIcon());
    buildControls();
    // One read of the options for everything the load does.
    const Settings::Snapshot settings = Settings().snapshot();
    m_actions = new TipContextMenu(this, settings.textSize);
    m_announcer = new TipAnnouncer(this);
    Form_Load(settings);
}

frmTip::~frmTip() = default;

void frmTip::buildControls()
{
    Controls &c = m_ui;
    TwipLayout layout(this);
    layout.setClientSize(6075, 3825);

    // Created in the stored order, so what lies later is drawn in front.
    c.Picture1 = new TipPicture(this);
    c.Picture1->setObjectName(QStringLiteral("Picture1"));
    c.Picture1->setAccessibleName(QStringLiteral("Quenrith"));
    layout.place(c.Picture1, 135, 240, 3615, 2940);

    c.Label1 = makeLabel(c.Picture1, "Label1", QStringLiteral("Quenrith......"));
    c.Label1->setAutoFillBackground(true); // the picture's light yellow
    layout.place(c.Label1, 1035, 165, 1620, 210);

    c.TipText = makeReadOnlyTextBox(this, "TipText", QStringLiteral("Hadith"));
    layout.place(c.TipText, 150, 795, 3570, 2355);

    // The narrator and the source lie side by side: framed under every
    // style, or the two read as one line.
    c.Frame1 = makeOutlinedFrame(this, "Frame1", QStringLiteral("Narrated by :"));
    layout.place(c.Frame1, 105, 3180, 3300, 570);
    c.Label2 = makeLabel(c.Frame1, "Label2", QStringLiteral("Loading..."));
    layout.place(c.Label2, 120, 240, 3075, 285);

    c.Frame2 = makeOutlinedFrame(this, "Frame2", QStringLiteral("Source :"));
    layout.place(c.Frame2, 3420, 3180, 2580, 570);
    c.Label3 = makeLabel(c.Frame2, "Label3", QStringLiteral("Loading.."));
    layout.place(c.Label3, 90, 240, 2430, 270);

    c.Frame3 = makeFrame(this, "Frame3", QString());
    layout.place(c.Frame3, 5175, 1980, 840, 405);
    c.Frame4 = makeFrame(this, "Frame4", QString());
    layout.place(c.Frame4, 5160, 2370, 855, 390);
    c.Frame5 = makeFrame(this, "Frame5", QString());
    layout.place(c.Frame5, 5160, 2760, 855, 375);

    c.Currentlbl = makeLabel(this, "Currentlbl", QStringLiteral("Current Hadtih:"));
    layout.place(c.Currentlbl, 3990, 2145, 1080, 210);
    c.Totallbl = makeLabel(this, "Totallbl", QStringLiteral("Total Hadiths:"));
    layout.place(c.Totallbl, 4005, 2520, 1080, 165);
    c.Methodlbl = makeLabel(this, "Methodlbl", QStringLiteral("Show Method:"));
    layout.place(c.Methodlbl, 4005, 2880, 1065, 165);

    c.Currentlblv = makeLabel(c.Frame3, "Currentlblv", QStringLiteral("???????"));
    layout.place(c.Currentlblv, 105, 150, 675, 180);
    c.Totallblv = makeLabel(c.Frame4, "Totallblv", QStringLiteral("??????"));
    layout.place(c.Totallblv, 135, 135, 615, 195);
    c.Methodlblv = makeLabel(c.Frame5, "Methodlblv", QStringLiteral("??????"));
    layout.place(c.Methodlblv, 135, 135, 600, 195);

    c.options_btn = makeButton(this, "options_btn", QStringLiteral("Options"));
    layout.place(c.options_btn, 4830, 810, 1215, 375);
    c.About_btn = makeButton(this, "About_btn", QStringLiteral("About "));
    layout.place(c.About_btn, 4830, 1185, 1215, 375);
    c.cmdNextTip = makeButton(this, "cmdNextTip", QStringLiteral("&Next Hadith"));
    layout.place(c.cmdNextTip, 4830, 435, 1215, 375);
    c.cmdOK = makeButton(this, "cmdOK", QStringLiteral("OK"));
    layout.place(c.cmdOK, 4830, 60, 1215, 375);
    c.btnHelp = makeButton(this, "btnHelp", QStringLiteral("Help!"));
    layout.place(c.btnHelp, 4830, 1560, 1215, 375);

    // A screen reader names each value by its caption, spelled right where
    // the caption on screen keeps its own spelling: "Current hadith: 7".
    c.Currentlbl->setAccessibleName(QStringLiteral("Current hadith"));
    c.Totallbl->setAccessibleName(QStringLiteral("Total hadiths"));
    c.Methodlbl->setAccessibleName(QStringLiteral("Show method"));
    c.Frame1->setAccessibleName(QStringLiteral("Narrated by"));
    c.Frame2->setAccessibleName(QStringLiteral("Source"));
    c.About_btn->setAccessibleName(QStringLiteral("About"));
    accessibility::tieToCaption(c.Currentlblv, c.Currentlbl);
    accessibility::tieToCaption(c.Totallblv, c.Totallbl);
    accessibility::tieToCaption(c.Methodlblv, c.Methodlbl);
    accessibility::tieToCaption(c.Label2, c.Frame1);
    accessibility::tieToCaption(c.Label3, c.Frame2);
    accessibility::tellLanguages(c.TipText);

    const double scale = layout.apply();
    c.Picture1->setIconSize(int(32 * scale + 0.5));

    // Labels and frames take no focus; the buttons follow the stored order.
    for (QWidget *w : std::initializer_list<QWidget *>{c.Frame1, c.Frame2, c.Frame3, c.Frame4, c.Frame5})
        w->setFocusPolicy(Qt::NoFocus);
    setTabOrder(c.Picture1, c.TipText);
    setTabOrder(c.TipText, c.options_btn);
    setTabOrder(c.options_btn, c.About_btn);
    setTabOrder(c.About_btn, c.cmdNextTip);
    setTabOrder(c.cmdNextTip, c.cmdOK);
    setTabOrder(c.cmdOK, c.btnHelp);
    c.Picture1->setFocus();

    setDefaultButton(c.cmdOK);
    setCancelButton(c.cmdOK);
    connect(c.cmdOK, &QPushButton::clicked, this, &frmTip::cmdOK_Click);
    connect(c.cmdNextTip, &QPushButton::clicked, this, &frmTip::cmdNextTip_Click);
    connect(c.options_btn, &QPushButton::clicked, this, &frmTip::options_btn_Click);
    connect(c.About_btn, &QPushButton::clicked, this, &frmTip::About_btn_Click);
    connect(c.btnHelp, &QPushButton::clicked, this, &frmTip::btnHelp_Click);
    auto *help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    help->setObjectName(QStringLiteral("helpShortcut"));
    connect(help, &QShortcut::activated, this, &frmTip::btnHelp_Click);
    // The keys, for those who find them with the mouse.
    c.cmdOK->setToolTip(QStringLiteral("Enter or Esc"));
    c.cmdNextTip->setToolTip(QStringLiteral("Alt+N"));
    c.btnHelp->setToolTip(QStringLiteral("F1"));

    centreOnScreen(this); // when first shown
    setTipText(QStringLiteral("Loading Hadith....\r\n"));
}

TipRandom &frmTip::randomSource()
{
    static TipRandom source;
    return source;
}

void frmTip::Form_Load(const Settings::Snapshot &settings)
{
    if (settings.order)
        m_module1.CurrentIndex = settings.start;

    m_module1.StartDir = QDir::toNativeSeparators(QDir::currentPath());
    randomSource().seedFromClock();

    // The Arabic is read first, so the first tip already shows it.
    m_showArabic = settings.showArabic;
    m_showFullReference = settings.showFullReference;
    QString path = dataFilePath(settings.collection);
    m_collectionPath = path;
    bool loaded = LoadTips(path, settings);
    // A collection chosen before that is gone (moved, deleted): the usual one
    // for this run, and the user told why. The choice stays, so the file is
    // read again once it is back.
    if (const QString usual = dataFilePath(); !loaded && path != usual) {
        const QString gone = chosenCollectionMessage(path, m_lastLoad.reason);
        QTimer::singleShot(0, this, [this, gone] { notifyUser(this, gone); });
        path = usual;
        m_collectionPath = path;
        loaded = LoadTips(path, settings);
    }
    if (!loaded) {
        // An unreadable file says why, rather than claiming it is missing; a
        // file named on the command line is no hadith.dat to place anywhere.
        if (commandLineFileGiven())
            setTipText(namedFileMessage(path, m_lastLoad.reason));
        else
            setTipText(m_lastLoad.status == LoadResult::Status::Unreadable
                           ? unreadableMessage(path, m_lastLoad.reason)
                           : notFoundMessage());
    }
    m_ui.Totallblv->setText(QString::number(m_tips.count()));

    showMethod(settings.random);

    // An options file that cannot be read holds choices we do not know, such
    // as start at login turned off: nothing is registered, and the user is
    // told once, over the window.
    // A user who turned start at login off is not registered again, even
    // when the first run never ended with OK.
    const QString problem = settings.problem;
    if (!problem.isEmpty()) {
        QTimer::singleShot(0, this, [this, problem] { notifyUser(this, problem); });
    } else if (settings.firstTime && settings.showAtStartup != StartAtLogin::Off) {
        // Written while the window is built and shown, not before.
        m_registration.start(RegistrationMode::Register, m_module1.StartDir, [](const StartupResult &registered) {
            if (!registered.ok)
                qWarning("quenrith: could not register to start at login: %s", qUtf8Printable(registered.error));
        });
    }
}

bool frmTip::LoadTips(const QString &sFile, const Settings::Snapshot &settings)
{
    m_lastLoad = quenrith::LoadTips(sFile, m_tips);
    if (!m_lastLoad.ok())
        return false;
    m_collectionPath = sFile;
    // Read before the first tip is shown, so that it shows the Arabic too.
    if (m_showArabic)
        tellArabicProblem(nullptr);
    AdvanceTip(settings);
    return true;
}

void frmTip::AdvanceTip(const Settings::Snapshot &settings)
{
    const qint32 count = m_tips.count();
    if (settings.random)
        m_module1.CurrentIndex = nextRandomIndex(randomSource().next(), count);
    if (!settings.random)
        m_module1.CurrentIndex = nextOrderedIndex(m_module1.CurrentIndex, count);
    DisplayCurrentTip();
    showPosition();
}

void frmTip::showTip(qint32 index)
{
    m_module1.CurrentIndex = index;
    DisplayCurrentTip();
    showPosition();
}

void frmTip::showPosition()
{
    m_ui.Currentlblv->setText(QString::number(m_module1.CurrentIndex));
}

void frmTip::showMethod(bool random)
{
    m_ui.Methodlblv->setText(random ? QStringLiteral("Random") : QStringLiteral("By order"));
}

void frmTip::takeOptions(bool random, bool inOrder, qint32 start)
{
    // A number past the list shows tip 1.
    if (inOrder)
        showTip(start);
    else
        showPosition();
    if (random || inOrder)
        showMethod(random);
}

void frmTip::savePosition()
{
    Settings settings;
    if (!settings.setStart(m_module1.CurrentIndex)) {
        qWarning("quenrith: could not save the current hadith number: %s", qUtf8Printable(settings.lastError()));
        m_saveFailures
            << QStringLiteral("The number of the hadith shown could not be saved: %1.").arg(settings.lastError());
    }
}

void frmTip::showAgain()
{
    if (m_tips.isEmpty())
        return;
    // The same tip again: not a new step in the tips seen.
    m_showingAgain = true;
    DisplayCurrentTip();
    m_showingAgain = false;
    showPosition();
}

QString frmTip::shownTipWithAttribution(QString *refused) const
{
    const qint32 index = m_module1.CurrentIndex;
    if (index < 1 || index > m_tips.count())
        return {};
    const bool withArabic = arabicShown() && m_arabic.count() == m_tips.count();
    const QByteArrayView line = m_tips.line(index);
    const QByteArrayView arabicLine = withArabic ? m_arabic.line(index) : QByteArrayView();
    const qsizetype bytes = line.size() + arabicLine.size();
    if (bytes > kMaxCopiedBytes) {
        if (refused)
            *refused =
                QStringLiteral("This hadith is too long to copy: it takes %1 MB, and at most %2 MB are copied.")
                    .arg(QString::number(double(bytes) / (1024 * 1024), 'f', 1))
                    .arg(kMaxCopiedBytes / (1024 * 1024));
        return {};
    }
    // Split on the bytes: each part is decoded once, the whole line never.
    // No part is cut: it has fewer UTF-16 units than the line has bytes.
    QString text = tipWithAttribution(splitTipLine(line, m_tips.encoding(), kMaxCopiedBytes));
    if (withArabic) {
        const QString arabic = splitTipLine(arabicLine, m_arabic.encoding(), kMaxCopiedBytes).saying.trimmed();
        if (!arabic.isEmpty())
            text = arabic + u'\n' + text;
    }
    return text;
}

void frmTip::DisplayCurrentTip()
{
    const qint32 count = m_tips.count();
    if (count <= 0)
        return;
    m_module1.CurrentIndex = displayIndex(m_module1.CurrentIndex, count);
    // Split on the bytes, and decoded only as far as shown: a line may be
    // as large as the file.
    const TipParts parts = splitTipLine(m_tips.line(m_module1.CurrentIndex), m_tips.encoding(), kMaxShownSaying);

    tip_text::Shown shown;
    if (arabicShown() && m_arabic.count() == count)
        shown.arabic = shownPart(
            splitTipLine(m_arabic.line(m_module1.CurrentIndex), m_arabic.encoding(), kMaxShownSaying).saying,
            kMaxShownSaying);
    if (shown.arabic.trimmed().isEmpty())
        shown.arabic.clear();
    shown.saying = shownPart(parts.saying, kMaxShownSaying);
    // The source with its grading, whole: the label may have to cut it.
    if (m_showFullReference)
        shown.reference = shownPart(parts.source, kMaxShownSaying).trimmed();
    tip_text::show(m_ui.TipText, shown);
    // A line without "$" has no source or narrator: the labels are emptied
    // rather than left naming another tip's.
    const QString source = shownPart(parts.source, kMaxShownLabel);
    const QString narrator = shownPart(parts.narrator, kMaxShownLabel);
    // A long source (with its grading) or narrator is shown whole in a
    // smaller size, or cut with "…"; the whole stays in the tooltip.
    showFitted(m_ui.Label3, source);
    showFitted(m_ui.Label2, narrator);
    emit tipShown();
    // A line without "$" is a step in the tips seen like any other.
    if (!m_showingAgain)
        emit tipDisplayed(m_module1.CurrentIndex);
    if (parts.dollarPos == 0)
        return; // the caret stays where the new text put it

    QTextCursor cursor = m_ui.TipText->textCursor();
    cursor.setPosition(qMin(1, int(tip_text::sayingText(m_ui.TipText).size())));
    m_ui.TipText->setTextCursor(cursor);
}

QString frmTip::shownPart(const QString &text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    qsizetype cut = limit - 1;
    if (text.at(cut - 1).isHighSurrogate()) // never half a character
        --cut;
    return text.first(cut) + u'\u2026';
}

void frmTip::setTipText(const QString &text)
{
    tip_text::showMessage(m_ui.TipText, text);
}

bool frmTip::showFullReference(bool on)
{
    m_showFullReference = on;
    showAgain();
    Settings settings;
    if (!settings.setShowFullReference(on)) {
        warnUser(this,
                 QStringLiteral("Whether to show the full reference could not be saved: ") + settings.lastError());
        return false;
    }
    return true;
}

void frmTip::cmdNextTip_Click()
{
    AdvanceTip();
}

void frmTip::cmdOK_Click()
{
    Settings settings;
    if (!settings.setFirstTime(false)) {
        qWarning("quenrith: could not save the options: %s", qUtf8Printable(settings.lastError()));
        m_saveFailures << QStringLiteral("The options could not be saved: %1.").arg(settings.lastError());
    }
    unload();
}

// The three other windows are created on the first press and only shown
// again on the next; they are not owned by this window.
void frmTip::options_btn_Click()
{
    const bool opening = !options::existing();
    options *window = options::instance();
    if (opening) {
        window->setStartDir(m_module1.StartDir);
        connect(window, &options::saved, this, &frmTip::takeOptions);
    }
    showWindow(window);
}

void frmTip::About_btn_Click()
{
    showWindow(frmAbout::instance());
}

void frmTip::btnHelp_Click()
{
    showWindow(Form1::instance());
}

void frmTip::Form_Unload()
{
    if (Settings().order())
        savePosition();
}

void frmTip::closeEvent(QCloseEvent *event)
{
    Form_Unload();
    // Said before the window goes, unless the session is ending: nobody
    // would be there to answer.
    if (!m_saveFailures.isEmpty() && !sessionEnding())
        warnUser(this, m_saveFailures.join(QStringLiteral("\n\n")));
    m_saveFailures.clear();
    event->accept();
}

} // namespace quenrith
