// The main window's collections: where the collection is read from, the
// choice in the Collection menu, a file named by a later start, and the
// Arabic original beside the collection.

#include "forms/frmTip/frmTip.h"

#include "core/collection_location.h"
#include "core/line_stream.h"
#include "core/native_path.h"
#include "core/tip_line.h"
#include "core/user_paths.h"
#include "forms/common/control_factory.h"
#include "forms/common/user_warning.h"
#include "forms/frmTip/tip_text_view.h"
#include "settings/settings.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QTimer>

namespace quenrith {

namespace {

QString g_programFolder;
QString g_commandLineDataFile;

QString bundledFolder()
{
    return g_programFolder.isEmpty() ? programFolder() : g_programFolder;
}

} // namespace

bool frmTip::commandLineFileGiven()
{
    return !g_commandLineDataFile.isEmpty();
}

QString frmTip::dataFilePath(const QString &choice)
{
    return chooseCollectionPath(g_commandLineDataFile, bundledFolder(), choice);
}

void frmTip::setProgramFolder(const QString &folder)
{
    g_programFolder = folder;
}

void frmTip::setCommandLineDataFile(const QString &path)
{
    g_commandLineDataFile = path;
}

QString frmTip::notFoundMessage()
{
    const QString file = QStringLiteral("hadith.dat");
    return QStringLiteral("That the ") + file + QStringLiteral(" file was not found? ")
           + QStringLiteral("\r\n\r\n") + QStringLiteral("Create a text file named ") + file
           + QStringLiteral(" using NotePad with 1 tip per line. ")
           + QStringLiteral("Then place it in the same directory as the application. ");
}

QString frmTip::unreadableMessage(const QString &path, const QString &reason)
{
    return QStringLiteral("The hadith.dat file could not be read: ") + reason + QStringLiteral("\r\n\r\n")
           + shownPath(path);
}

QString frmTip::namedFileMessage(const QString &path, const QString &reason)
{
    return QStringLiteral("The collection could not be read: ") + reason + QStringLiteral("\r\n\r\n")
           + shownPath(path);
}

QString frmTip::chosenCollectionMessage(const QString &path, const QString &reason)
{
    return QStringLiteral("The collection chosen before could not be read: ") + reason + QStringLiteral("\r\n\r\n")
           + QDir::toNativeSeparators(path)
           + QStringLiteral("\r\n\r\nThe usual collection is shown for now. The chosen file is read again "
                            "once it is back, unless another is chosen in the Collection menu.");
}

bool frmTip::hasArabicBeside() const
{
    const QString arabic = arabicCompanionPath(m_collectionPath);
    return !arabic.isEmpty() && QFileInfo(arabic).isFile();
}

bool frmTip::loadArabicBeside(QString *why, bool *missing)
{
    m_arabic = TipList();
    const QString path = arabicCompanionPath(m_collectionPath);
    // Paired line by line: with another number of lines the sayings would
    // stand under the wrong Arabic. Counted first without holding the file,
    // so that a file of another length is never read whole.
    qint64 lines = 0;
    LoadResult loaded = path.isEmpty() ? LoadResult{} : countLines(path, m_tips.count(), lines);
    TipList arabic;
    if (loaded.ok() && lines == m_tips.count()) {
        loaded = quenrith::LoadTips(path, arabic);
        lines = arabic.count(); // the file may have changed since it was counted
    }
    if (missing)
        *missing = !loaded.ok() && loaded.status == LoadResult::Status::NotFound;
    if (!loaded.ok()) {
        if (why)
            *why = loaded.status == LoadResult::Status::Unreadable
                       ? QStringLiteral("The Arabic text could not be read: ") + loaded.reason
                             + QStringLiteral("\r\n\r\n") + shownPath(path)
                       : QStringLiteral("This collection has no Arabic text beside it.");
        return false;
    }
    if (lines != m_tips.count()) {
        if (why)
            *why = QStringLiteral("The Arabic text beside this collection has %1 lines, the collection %2;"
                                  " it is not shown.\r\n\r\n%3")
                       .arg(lines > m_tips.count() ? QStringLiteral("more than %1").arg(m_tips.count())
                                                   : QString::number(lines))
                       .arg(m_tips.count())
                       .arg(shownPath(path));
        return false;
    }
    m_arabic = std::move(arabic);
    return true;
}

void frmTip::tellArabicProblem(QWidget *over)
{
    // None there: the English alone, without a word. One that cannot be
    // used is said, over the window once it is up.
    QString why;
    bool missing = false;
    if (loadArabicBeside(&why, &missing) || missing)
        return;
    if (over)
        warnUser(over, why);
    else
        QTimer::singleShot(0, this, [this, why] { notifyUser(this, why); });
}

bool frmTip::showArabic(bool on)
{
    if (on) {
        QString why;
        if (!loadArabicBeside(&why)) {
            warnUser(this, why);
            return false;
        }
    } else {
        m_arabic = TipList();
    }
    m_showArabic = on;
    Settings settings;
    if (!settings.setShowArabic(on))
        warnUser(this,
                 QStringLiteral("Whether to show the Arabic text could not be saved: ") + settings.lastError());
    showAgain();
    return true;
}

bool frmTip::useCollection(const QString &choice)
{
    const QString path = chooseCollectionPath(QString(), bundledFolder(), choice);
    if (!switchCollection(path))
        return false;
    if (isHeldPath(path)) {
        // Reached through a handle of this run, which the next would not
        // have: shown now, as a file named on the command line is.
        g_commandLineDataFile = path;
        warnUser(this, QStringLiteral("The collection's name is not valid UTF-8, so it is shown now but not "
                                      "remembered for the next start.\r\n\r\n")
                           + shownPath(path));
        return true;
    }
    Settings settings;
    if (!settings.setCollection(choice))
        warnUser(this, QStringLiteral("The choice of collection could not be saved: ") + settings.lastError());
    g_commandLineDataFile.clear(); // the choice made now outlasts the command line's
    return true;
}

bool frmTip::useCommandLineCollection(const QString &path)
{
    if (!switchCollection(path))
        return false;
    g_commandLineDataFile = path;
    return true;
}

bool frmTip::switchCollection(const QString &path)
{
    TipList list;
    const LoadResult loaded = path.isEmpty() ? LoadResult{} : quenrith::LoadTips(path, list);
    if (!loaded.ok()) {
        warnUser(this, namedFileMessage(path, loaded.reason.isEmpty() ? QStringLiteral("no file is named")
                                                                      : loaded.reason));
        return false;
    }
    const bool sameLength = list.count() == m_tips.count();
    m_tips = std::move(list);
    m_collectionPath = path;
    if (m_showArabic)
        tellArabicProblem(this);
    m_ui.Totallblv->setText(QString::number(m_tips.count()));
    if (m_tips.isEmpty()) {
        // As an empty file leaves the window at its load.
        setTipText(QStringLiteral("Loading Hadith....\r\n"));
        showFitted(m_ui.Label2, QStringLiteral("Loading..."));
        showFitted(m_ui.Label3, QStringLiteral("Loading.."));
        m_ui.Label2->setToolTip(QString());
        m_ui.Label3->setToolTip(QString());
    }
    showAgain();
    emit collectionChanged(sameLength);
    return true;
}

} // namespace quenrith
