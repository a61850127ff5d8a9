#pragma once
// The main window. It owns the tip list, shows the current tip split into
// saying, source and narrator, with its number, the total and the way tips
// are chosen, and offers Next, Options, About, Help! and OK.
//
// Its load (the constructor) is the program's real start: settings, the
// working directory, the random seed, the data file, the first tip and the
// first-run registration. The splash window creates it. It owns which tip is
// on screen: the options window and the context menu ask it to show
// another.

#include "core/module1.h"
#include "core/next_tip.h"
#include "core/tip_list.h"
#include "forms/common/window_base.h"
#include "forms/common/window_instance.h"
#include "settings/settings.h"
#include "startup/registration_aside.h"

#include <QStringList>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace quenrith {

class TipAnnouncer;
class TipPicture;
class TipContextMenu;

class frmTip : public Form, public WindowInstance<frmTip>
{
    Q_OBJECT

public:
    explicit frmTip(QWidget *parent = nullptr);
    ~frmTip() override;

    // Reads the data file into the list; on success moves to the first tip
    // and shows it, as `settings` (the options as read for this action, by
    // default read now) say. False when the file is missing or could not
    // be read.
    bool LoadTips(const QString &sFile, const Settings::Snapshot &settings = Settings().snapshot());
    // Shows the tip at CurrentIndex. With tips loaded, an index outside the
    // list shows tip 1 and CurrentIndex becomes 1.
    void DisplayCurrentTip();

    const TipList &tips() const { return m_tips; }
    // Which tip is on screen, and the folder the window started in.
    const Module1 &module1() const { return m_module1; }
    // Shows the tip at `index` (as DisplayCurrentTip does) and its number.
    void showTip(qint32 index);
    // The number of the tip on screen, under "Current Hadith".
    void showPosition();
    // How tips are chosen, under "Method": "Random" or "By order".
    void showMethod(bool random);
    // What the options window saved: shows the tip to go on from, its
    // number and the method.
    void takeOptions(bool random, bool inOrder, qint32 start);

    // The collection read, and whether its Arabic original lies beside it
    // (see arabicCompanionPath) to be shown above each saying.
    QString collectionPath() const { return m_collectionPath; }
    bool hasArabicBeside() const;
    // Reads the collection `choice` names ("English", "Arabic" or a file),
    // remembers the choice under "Collection" and shows the tip with the
    // same number. A file that cannot be read is reported and nothing
    // changes; false then.
    bool useCollection(const QString &choice);
    // A file named by a later start of the program: read and shown for the
    // rest of this run, as a file named on the command line is; the stored
    // choice stays. False, and reported, when it cannot be read.
    bool useCommandLineCollection(const QString &path);
    // The Arabic saying above the English one, remembered under "Show
    // Arabic Text". False, and reported, when the Arabic beside the
    // collection is missing, unreadable or of another length.
    bool showArabic(bool on);
    bool arabicShown() const { return m_showArabic && m_arabic.count() > 0; }
    // The whole source, with its grading, as the last paragraph of the text
    // box, remembered under "Show Full Reference".
    bool showFullReference(bool on);
    bool fullReferenceShown() const { return m_showFullReference; }
    // The tip as shown, with its narrator and source: what Copy with
    // Narrator and Source puts on the clipboard. Empty with no tip shown,
    // and for lines of more than kMaxCopiedBytes, when `refused` says why.
    QString shownTipWithAttribution(QString *refused = nullptr) const;
    // The clipboard's text stays in memory, twice this as UTF-16, for as
    // long as the program owns the clipboard, and each paste copies it
    // again: 16 MiB is thousands of times the longest saying, and about
    // what a text field still takes without freezing.
    static constexpr qsizetype kMaxCopiedBytes = 16 * 1024 * 1024;

    // Where the data file is looked for: a file named on the command line,
    // else the collection chosen in the menu (`choice`, as stored), else the
    // user's own copy, else beside the executable (see chooseCollectionPath).
    static QString dataFilePath(const QString &choice = QString());
    // The folder the bundled collections are read from: the program's own
    // unless another is named (an installed layout elsewhere, a test).
    static void setProgramFolder(const QString &folder);
    // A file named on the command line, read in place of the usual one.
    static void setCommandLineDataFile(const QString &path);
    // The random source every advance draws from.
    static TipRandom &randomSource();

    // The texts the text box shows when the file is missing or unreadable;
    // for a file named on the command line or chosen in the menu, the last.
    static QString notFoundMessage();
    static QString unreadableMessage(const QString &path, const QString &reason);
    static QString namedFileMessage(const QString &path, const QString &reason);
    // Told over the window when the collection chosen in the menu is gone.
    static QString chosenCollectionMessage(const QString &path, const QString &reason);

    // How much of a tip the window shows: laying out a saying of millions of
    // characters would freeze it, so longer parts are cut and end in "…".
    static constexpr qsizetype kMaxShownSaying = 32768;
    static constexpr qsizetype kMaxShownLabel = 1024;
    static QString shownPart(const QString &text, qsizetype limit);

    // The window's controls, which tests look at. Designer names; where the
    // name does not say it, the comment does.
    struct Controls {
        QPushButton *cmdOK = nullptr;
        QPushButton *cmdNextTip = nullptr;
        QPushButton *options_btn = nullptr;
        QPushButton *About_btn = nullptr;
        QPushButton *btnHelp = nullptr;
        QLabel *Currentlbl = nullptr;
        QGroupBox *Frame3 = nullptr;   // around the tip's number
        QLabel *Currentlblv = nullptr; // the tip's number
        QLabel *Totallbl = nullptr;
        QGroupBox *Frame4 = nullptr; // around the number of tips
        QLabel *Totallblv = nullptr; // the number of tips
        QLabel *Methodlbl = nullptr;
        QGroupBox *Frame5 = nullptr;       // around the method
        QLabel *Methodlblv = nullptr;      // "Random" or "By order"
        TipPicture *Picture1 = nullptr;    // the program's picture, left
        QLabel *Label1 = nullptr;          // the program's name on the picture
        QPlainTextEdit *TipText = nullptr; // the saying (bilingual view)
        QGroupBox *Frame1 = nullptr;       // "Narrated by"
        QLabel *Label2 = nullptr;          // the narrator
        QGroupBox *Frame2 = nullptr;       // "Source"
        QLabel *Label3 = nullptr;          // the source, with its grading
    };
    const Controls &ui() const { return m_ui; }
    // Back, forward, copy and text size: keys and the context menu.
    TipContextMenu *actions() const { return m_actions; }
    // What tells a screen reader of a new saying.
    TipAnnouncer *announcer() const { return m_announcer; }

signals:
    // DisplayCurrentTip has put the tip at `index` on screen.
    void tipDisplayed(qint32 index);
    // Another saying, or the same one in other words, is on screen.
    void tipShown();
    // Another collection is shown; `sameLength` when it has as many tips as
    // the one before, so the numbers seen so far still mean the same tips.
    void collectionChanged(bool sameLength);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void Form_Load(const Settings::Snapshot &settings);
    void Form_Unload();
    // The next tip, at random or in order as "Random" says: the options are
    // read once for it, or given as read once for the action that advances.
    void AdvanceTip() { AdvanceTip(Settings().snapshot()); }
    void AdvanceTip(const Settings::Snapshot &settings);
    void savePosition();
    void cmdNextTip_Click();
    void cmdOK_Click();
    void options_btn_Click();
    void About_btn_Click();
    void btnHelp_Click();
    void setTipText(const QString &text);
    // Whether this run reads a file named on its command line (or by a
    // later start).
    static bool commandLineFileGiven();
    bool loadArabicBeside(QString *why, bool *missing = nullptr);
    // Loads the Arabic beside, and tells the user when it is there but
    // cannot be shown: at once over `over`, or once the window is up.
    void tellArabicProblem(QWidget *over);
    void showAgain();
    // Reads `path` and shows the tip with the same number from it; a file
    // that cannot be read is reported and nothing changes.
    bool switchCollection(const QString &path);

    Controls m_ui;
    TipContextMenu *m_actions = nullptr;
    TipAnnouncer *m_announcer = nullptr;
    TipList m_tips;
    TipList m_arabic; // empty unless shown
    QString m_collectionPath;
    bool m_showArabic = false;
    bool m_showFullReference = true;
    bool m_showingAgain = false;
    LoadResult m_lastLoad;
    Module1 m_module1;
    QStringList m_saveFailures;         // said to the user as the window unloads
    PendingRegistration m_registration; // the first run's, written aside
};

} // namespace quenrith
