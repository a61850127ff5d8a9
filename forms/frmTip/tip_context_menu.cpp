/*
 * Gives the window its back and forward keys, copying with attribution, text sizing and the
 * Collection menu, all as actions owned by the window and shared with a right-click menu built
 * afresh on each click. Each tip the window shows arrives through tipDisplayed and is recorded in
 * m_history, unless show moved there through the history, which it marks with m_navigating.
 * Collection and Arabic entries call the window, then updateActions copies the window's actual
 * state back into the checks and enabled flags. A collection of another length clears the history
 * through collectionChanged. Text sizes go to the text box's font and are saved through Settings.
 */
#include "forms/frmTip/tip_context_menu.h"

#include "core/collection_location.h"
#include "core/native_path.h"
#include "core/tip_attribution.h"
#include "core/tip_line.h"
#include "forms/common/user_warning.h"
#include "forms/frmTip/frmTip.h"
#include "settings/settings.h"

#include <QAction>
#include <QActionGroup>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QShortcut>
#include <QWheelEvent>
#include <QWindow>

#include <cmath>

namespace quenrith {

namespace {

// Shared by every instance; while set, chooseOwnFile calls it in place of the file dialog.
std::function<QString(QWidget *)> g_ownFileChooser;

} // namespace

void TipContextMenu::setOwnFileChooser(std::function<QString(QWidget *)> chooser)
{
    g_ownFileChooser = std::move(chooser);
}

// Parented to the window, so this object is deleted with it; updateActions at the end starts Back,
// Forward and Copy disabled while the history is empty.
TipContextMenu::TipContextMenu(frmTip *window, qint32 textSize) : QObject(window), m_window(window)
{
    m_back = addAction("actBack", QStringLiteral("&Back"), {QKeySequence(Qt::ALT | Qt::Key_Left)},
                       &TipContextMenu::back);
    m_forward = addAction("actForward", QStringLiteral("&Forward"), {QKeySequence(Qt::ALT | Qt::Key_Right)},
                          &TipContextMenu::forward);
    m_copy = addAction("actCopyWithAttribution", QStringLiteral("&Copy with Narrator and Source"),
                       {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)}, &TipContextMenu::copyWithAttribution);
    // Ctrl+= too: on many keyboards "+" needs Shift.
    m_larger = addAction("actLargerText", QStringLiteral("&Larger Text"),
                         {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)},
                         &TipContextMenu::largerText);
    m_smaller = addAction("actSmallerText", QStringLiteral("&Smaller Text"),
                          {QKeySequence(Qt::CTRL | Qt::Key_Minus)}, &TipContextMenu::smallerText);
    m_normal = addAction("actNormalTextSize", QStringLiteral("&Normal Text Size"),
                         {QKeySequence(Qt::CTRL | Qt::Key_0)}, &TipContextMenu::normalTextSize);

    // Only in the menu: the choice is made once and then remembered.
    m_collections = new QActionGroup(this);
    // Checking one of the three entries unchecks the others, so updateCollectionActions sets only
    // the one that applies.
    m_collections->setExclusive(true);
    m_english = addAction("actCollectionEnglish", QStringLiteral("&English"), {}, &TipContextMenu::useEnglish);
    m_arabicCollection =
        addAction("actCollectionArabic", QStringLiteral("&Arabic"), {}, &TipContextMenu::useArabic);
    m_ownFile =
        addAction("actCollectionOwnFile", QStringLiteral("Your &Own File..."), {}, &TipContextMenu::chooseOwnFile);
    for (QAction *a : {m_english, m_arabicCollection, m_ownFile}) {
        a->setCheckable(true);
        m_collections->addAction(a);
    }
    m_showArabic =
        addAction("actShowArabicText", QStringLiteral("Show Arabic &Text"), {}, &TipContextMenu::toggleArabic);
    m_showArabic->setCheckable(true);
    m_showFullReference = addAction("actShowFullReference", QStringLiteral("Show &Full Reference"), {},
                                    &TipContextMenu::toggleFullReference);
    m_showFullReference->setCheckable(true);
    // Emitted by the window after it switches collection, with whether the old and new lists have
    // the same count.
    connect(m_window, &frmTip::collectionChanged, this, &TipContextMenu::collectionChanged);

    // Backspace goes back too, except in the text box, which keeps its keys.
    m_backspace = new QShortcut(QKeySequence(Qt::Key_Backspace), window);
    m_backspace->setObjectName(QStringLiteral("backspaceShortcut"));
    // Focus on the text box means the key is left to the box.
    connect(m_backspace, &QShortcut::activated, this, [this] {
        if (m_window->focusWidget() != m_window->ui().TipText)
            back();
    });
    // Focus moves while the window closes too, when it is no longer whole:
    // only the two pointers are used here.
    const QPointer<QPlainTextEdit> textBox = m_window->ui().TipText;
    const QPointer<QShortcut> backspace = m_backspace;
    // The shortcut is disabled whenever the text box gains the focus, so Backspace reaches the box
    // there; the QPointers read null once their objects are gone.
    connect(qApp, &QApplication::focusChanged, this, [textBox, backspace](QWidget *, QWidget *now) {
        if (backspace)
            backspace->setEnabled(now != textBox.data());
    });

    QPlainTextEdit *box = m_window->ui().TipText;
    // The box then emits customContextMenuRequested instead of opening its own menu; its position
    // is mapped from the viewport.
    box->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(box, &QWidget::customContextMenuRequested, this,
            [this, box](const QPoint &pos) { showMenu(box->viewport(), pos, true); });
    m_window->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_window, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { showMenu(m_window, pos, false); });
    // Shift+F10 does what the Menu key does, for keyboards without one: the
    // focused control's menu, or the window's, at the focus.
    auto *menuKey = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), window);
    menuKey->setObjectName(QStringLiteral("menuShortcut"));
    connect(menuKey, &QShortcut::activated, this, [this] {
        if (QWindow *handle = m_window->windowHandle()) {
            // A keyboard-reason event with no position, sent to the native window, travels the
            // same way the Menu key's event would.
            QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(), QPoint());
            QCoreApplication::sendEvent(handle, &event);
        }
    });
    // Ctrl+wheel over the text box sizes the text the same way as the keys.
    box->viewport()->installEventFilter(this);

    connect(m_window, &frmTip::tipDisplayed, this, &TipContextMenu::tipDisplayed);

    // Zero is the default font, which the box already has, so nothing is set.
    if (textSize)
        setTextSize(textSize);
    updateActions();
}

TipContextMenu::~TipContextMenu() = default;

QAction *TipContextMenu::addAction(const char *name, const QString &text, QList<QKeySequence> keys,
                                   void (TipContextMenu::*slot)())
{
    // Added to the window with WindowShortcut context, so the keys work anywhere in the window,
    // not only while a menu is open.
    auto *action = new QAction(text, m_window);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    m_window->addAction(action);
    connect(action, &QAction::triggered, this, slot);
    return action;
}

void TipContextMenu::tipDisplayed(qint32 index)
{
    // During show the index came from the history itself, so it is not recorded as a new step.
    if (!m_navigating)
        m_history.record(index);
    updateActions();
}

void TipContextMenu::show(qint32 index)
{
    // The flag covers only the call to showTip, so it works only if tipDisplayed is emitted during
    // that call.
    m_navigating = true;
    m_window->showTip(index);
    m_navigating = false;
    updateActions();
}

void TipContextMenu::back()
{
    if (m_history.canGoBack())
        show(m_history.back());
}

void TipContextMenu::forward()
{
    if (m_history.canGoForward())
        show(m_history.forward());
}

void TipContextMenu::copyWithAttribution()
{
    QString refused;
    // An empty text with an empty reason does nothing; only a given reason is shown to the user.
    const QString text = m_window->shownTipWithAttribution(&refused);
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
    else if (!refused.isEmpty())
        warnUser(m_window, refused);
}

void TipContextMenu::updateActions()
{
    m_back->setEnabled(m_history.canGoBack());
    m_forward->setEnabled(m_history.canGoForward());
    // Copy needs a tip once shown; an empty history means none has been.
    m_copy->setEnabled(m_history.size() > 0);
    updateCollectionActions();
}

void TipContextMenu::updateCollectionActions()
{
    // Which file is read decides the check, however it was chosen.
    const auto same = [](const QString &a, const QString &b) {
        // An empty path never matches, so a window with no collection checks Your Own File;
        // comparing absolute paths makes "hadith.dat" and the same file named in full equal.
        return !a.isEmpty() && QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
    };
    const QString path = m_window->collectionPath();
    if (same(path, frmTip::dataFilePath(kEnglishChoice)))
        m_english->setChecked(true);
    else if (same(path, frmTip::dataFilePath(kArabicChoice)))
        m_arabicCollection->setChecked(true);
    else
        m_ownFile->setChecked(true);
    // Checked again on each menu, since the Arabic file beside the collection may have appeared or
    // gone.
    m_showArabic->setEnabled(m_window->hasArabicBeside());
    m_showArabic->setChecked(m_window->arabicShown());
    m_showFullReference->setChecked(m_window->fullReferenceShown());
}

void TipContextMenu::useEnglish()
{
    m_window->useCollection(kEnglishChoice);
    updateActions();
}

void TipContextMenu::useArabic()
{
    m_window->useCollection(kArabicChoice);
    updateActions();
}

void TipContextMenu::chooseOwnFile()
{
    QString chosen;
    if (g_ownFileChooser) {
        // The chooser's text is taken as the file; an empty text counts as cancelled.
        chosen = g_ownFileChooser(m_window);
    } else {
        const QString current = m_window->collectionPath();
        // Opens in the current collection's folder, or the home folder when there is none.
        chosen =
            QFileDialog::getOpenFileName(m_window, QStringLiteral("Choose a Collection"),
                                         current.isEmpty() ? QDir::homePath() : QFileInfo(current).absolutePath(),
                                         QStringLiteral("Collections (*.dat *.txt);;All Files (*)"));
    }
    // The dialog shows a name that is not text with U+FFFD, and gives it so.
    chosen = pathFromShown(chosen);
    // Stored whole, so the choice does not depend on where the program starts.
    if (!chosen.isEmpty())
        m_window->useCollection(QDir::toNativeSeparators(QFileInfo(chosen).absoluteFilePath()));
    // Runs after a cancel or failed load too: the group has already checked the clicked entry, and
    // this puts the check back on the file really read.
    updateActions();
}

void TipContextMenu::toggleArabic()
{
    // If the window refuses, updateActions unchecks the entry again from arabicShown.
    m_window->showArabic(m_showArabic->isChecked());
    updateActions();
}

void TipContextMenu::toggleFullReference()
{
    m_window->showFullReference(m_showFullReference->isChecked());
    updateActions();
}

void TipContextMenu::collectionChanged(bool sameLength)
{
    // The numbers seen so far name other sayings in a collection of
    // another length: the walk back starts afresh from the tip shown.
    if (!sameLength) {
        m_history = TipHistory();
        // CurrentIndex counts from 1; it is recorded only if it names a tip of the new list, so an
        // empty collection leaves the history empty and Copy disabled.
        if (m_window->module1().CurrentIndex >= 1 && m_window->module1().CurrentIndex <= m_window->tips().count())
            m_history.record(m_window->module1().CurrentIndex);
    }
    updateActions();
}

qreal TipContextMenu::textPointSize() const
{
    // pointSizeF gives -1 for a font sized in pixels.
    const qreal points = m_window->ui().TipText->font().pointSizeF();
    // A font sized in pixels has no point size; count from a common one.
    // Steps go from the whole size shown: Windows' dialog font is 8.25
    // points, and one step down must not stop at 8.
    return points > 0 ? points : 9.0;
}

void TipContextMenu::setTextSize(qint32 points)
{
    QPlainTextEdit *box = m_window->ui().TipText;
    if (points == 0) {
        // An empty font inherits everything again: the default font.
        box->setFont(QFont());
        return;
    }
    QFont font = box->font();
    // Setting a point size replaces any pixel size the font had.
    font.setPointSize(points);
    box->setFont(font);
}

void TipContextMenu::saveTextSize(qint32 points)
{
    Settings settings;
    // A failed save is only logged; the new size still applies for this run.
    if (!settings.setTextSize(points))
        qWarning("quenrith: could not save the text size: %s", qUtf8Printable(settings.lastError()));
}

void TipContextMenu::largerText()
{
    // For example 8.25 points rounds to 8, so Larger gives 9 and Smaller gives 7, each held within
    // the Settings limits.
    const qint32 points = qMin(Settings::kMaxTextSize, qRound(textPointSize()) + 1);
    setTextSize(points);
    saveTextSize(points);
}

void TipContextMenu::smallerText()
{
    const qint32 points = qMax(Settings::kMinTextSize, qRound(textPointSize()) - 1);
    setTextSize(points);
    saveTextSize(points);
}

void TipContextMenu::normalTextSize()
{
    // Zero is saved so the next start passes zero to the constructor and keeps the default font.
    setTextSize(0);
    saveTextSize(0);
}

bool TipContextMenu::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            // Fine-grained wheels send small steps; a notch is 120.
            m_wheelDelta += wheel->angleDelta().y();
            for (; m_wheelDelta >= 120; m_wheelDelta -= 120)
                largerText();
            for (; m_wheelDelta <= -120; m_wheelDelta += 120)
                smallerText();
            // Consumed, so the box does not also act on a Ctrl+wheel.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

QMenu *TipContextMenu::buildMenu(QWidget *parent) const
{
    // Built for each click; the actions are shared, so their checks and enabled flags are those
    // set just before.
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("tipContextMenu"));
    menu->addAction(m_back);
    menu->addAction(m_forward);
    menu->addSeparator();
    menu->addAction(m_copy);
    menu->addSeparator();
    menu->addAction(m_larger);
    menu->addAction(m_smaller);
    menu->addAction(m_normal);
    menu->addSeparator();
    QMenu *collection = menu->addMenu(QStringLiteral("C&ollection"));
    collection->setObjectName(QStringLiteral("collectionMenu"));
    collection->addActions(m_collections->actions());
    menu->addAction(m_showArabic);
    menu->addAction(m_showFullReference);
    return menu;
}

void TipContextMenu::showMenu(QWidget *on, const QPoint &pos, bool textBox)
{
    updateCollectionActions(); // a file may have come or gone beside the collection
    QMenu *menu = nullptr;
    if (textBox) {
        // The text box's own entries (Copy, Select All) first.
        menu = m_window->ui().TipText->createStandardContextMenu(pos);
        menu->setObjectName(QStringLiteral("tipContextMenu"));
        menu->addSeparator();
        // Parented to the standard menu, which keeps it and its Collection submenu alive while
        // only its actions are copied across.
        QMenu *ours = buildMenu(menu);
        menu->addActions(ours->actions());
    } else {
        menu = buildMenu(on);
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Opens without waiting; the position is mapped from the widget that reported it, the viewport
    // for the text box.
    menu->popup(on->mapToGlobal(pos));
}

} // namespace quenrith
