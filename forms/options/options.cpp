#include "forms/options/options.h"

#include "forms/common/control_factory.h"

#include "forms/common/accessibility.h"

#include "forms/common/modal_guard.h"
#include "forms/common/twip_layout.h"
#include "forms/common/user_warning.h"
#include "forms/common/window_hints.h"
#include "settings/conversions.h"
#include "settings/settings.h"
#include "startup/register_startup.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QKeyEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>

#include <limits>

namespace quenrith {

namespace {

// A check box the user turns on or off; the grey state comes only from a
// stored "2", and a click on it checks the box.
class TwoStateCheckBox : public QCheckBox
{
public:
    using QCheckBox::QCheckBox;

protected:
    void nextCheckState() override { setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked); }
};

StartAtLogin checkValue(const QCheckBox *box)
{
    switch (box->checkState()) {
    case Qt::Unchecked:
        return StartAtLogin::Off;
    case Qt::Checked:
        return StartAtLogin::On;
    default:
        return StartAtLogin::Unchanged;
    }
}

} // namespace

options::options(QWidget *parent) : Form(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("options"));
    setWindowTitle(QStringLiteral("Quenrith options"));
    setCaptionOnlyTitleBar(this); // no icon, no system menu, no buttons
    setProgramDialog(this);       // nor one from the window manager
    new ModalGuard(this);
    buildControls();
    Form_Load();
}

options::~options() = default;

void options::buildControls()
{
    Controls &c = m_ui;
    TwipLayout layout(this);
    layout.setClientSize(5295, 1920);

    // Created in the stored order, so what lies later is drawn in front:
    // the option buttons and the number lie over Frame2, not in it.
    c.Frame1 = makeFrame(this, "Frame1", QStringLiteral("Startup"));
    layout.place(c.Frame1, 120, 120, 2535, 615);
    c.chLoadHadith =
        named(new TwoStateCheckBox(QStringLiteral("Load when windows starts"), c.Frame1), "chLoadHadith");
    layout.place(c.chLoadHadith, 120, 240, 2175, 255);

    // Never shown, so not part of the layout's fitting.
    c.temptext = named(new QLineEdit(QStringLiteral("This text box is for internal use"), this), "temptext");
    c.temptext->hide();

    c.Command1 = makeButton(this, "Command1", QStringLiteral("OK, Insh'Allah!"));
    layout.place(c.Command1, 4095, 165, 1035, 555);

    c.Frame2 = makeFrame(this, "Frame2", QStringLiteral("Hadith Seek"));
    layout.place(c.Frame2, 120, 840, 5055, 975);
    c.Option1 = named(new QRadioButton(QStringLiteral("Show Hadiths Randomly"), this), "Option1");
    layout.place(c.Option1, 240, 1080, 2055, 255);
    c.Option2 =
        named(new QRadioButton(QStringLiteral("Show Hadiths in Oder Starting from Hadith #"), this), "Option2");
    // Said as meant; the caption on screen keeps its own spelling.
    c.Option2->setAccessibleName(QStringLiteral("Show hadiths in order starting from hadith number"));
    layout.place(c.Option2, 240, 1320, 3495, 375);

    c.Text1 = named(new QLineEdit(QStringLiteral("1"), this), "Text1");
    c.Text1->setReadOnly(true); // changed only by "+" and "-"
    c.Text1->setAccessibleName(QStringLiteral("Start from hadith"));
    layout.place(c.Text1, 3720, 1320, 375, 285);

    c.btn_add = makeButton(this, "btn_add", QStringLiteral("+"));
    c.btn_add->setAccessibleName(QStringLiteral("One more"));
    layout.place(c.btn_add, 4200, 1320, 255, 255);
    c.btn_sub = makeButton(this, "btn_sub", QStringLiteral("-"));
    c.btn_sub->setAccessibleName(QStringLiteral("One less"));
    layout.place(c.btn_sub, 4440, 1320, 255, 255);

    layout.apply(false); // a sizing border; the controls stay where they are
    c.temptext->setGeometry(layout.px(2700), layout.px(180), layout.px(1215), layout.px(570));

    c.Frame1->setFocusPolicy(Qt::NoFocus);
    c.Frame2->setFocusPolicy(Qt::NoFocus);
    setTabOrder(c.chLoadHadith, c.Command1);
    setTabOrder(c.Command1, c.Option1);
    setTabOrder(c.Option1, c.Option2);
    setTabOrder(c.Option2, c.Text1);
    setTabOrder(c.Text1, c.btn_add);
    setTabOrder(c.btn_add, c.btn_sub);
    setTabOrder(c.btn_sub, c.temptext);
    c.chLoadHadith->setFocus();

    // "+" and "-" act when a mouse button goes down on them, any button.
    // Without a mouse: Space on them, their accessible Press action, and
    // Up and Down in the number; Enter and Esc still do nothing special.
    c.btn_add->installEventFilter(this);
    c.btn_sub->installEventFilter(this);
    c.Text1->installEventFilter(this);
    accessibility::pressIsSpace(c.btn_add);
    accessibility::pressIsSpace(c.btn_sub);
    // Read as the user sees them: the number as a spin button that cannot
    // be typed into, and the controls over "Hadith Seek" as its group.
    accessibility::describeAsNumber(c.Text1);
    accessibility::groupUnder(c.Frame2, {c.Option1, c.Option2, c.Text1, c.btn_add, c.btn_sub});
    connect(c.Command1, &QPushButton::clicked, this, &options::Command1_Click);
}

void options::Form_Load()
{
    m_startDir = QDir::toNativeSeparators(QDir::currentPath());
    // One read, so the window shows the options as they were at one moment.
    const Settings::Snapshot settings = Settings().snapshot();
    switch (settings.showAtStartup) {
    case StartAtLogin::Off:
        m_ui.chLoadHadith->setCheckState(Qt::Unchecked);
        break;
    case StartAtLogin::Unchanged:
        m_ui.chLoadHadith->setCheckState(Qt::PartiallyChecked);
        break;
    default:
        m_ui.chLoadHadith->setCheckState(Qt::Checked);
        break;
    }
    // Both start clear: either may stay so when neither stored value is True.
    m_ui.Option1->setChecked(settings.random);
    if (settings.order)
        m_ui.Option2->setChecked(true); // which clears Option1
    // Shown as stored when it is a number; "+" and "-" count from 1 otherwise.
    const QString start = settings.startText;
    m_ui.Text1->setText(parseInt32(start) ? start : QStringLiteral("1"));
}

qint32 options::Text1Number() const
{
    return parseInt32(m_ui.Text1->text()).value_or(1);
}

bool options::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
        // A double click is a second press.
        if (watched == m_ui.btn_add)
            btn_add_MouseDown();
        else if (watched == m_ui.btn_sub)
            btn_sub_MouseDown();
    } else if (type == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool plain = !(key->modifiers() & ~Qt::KeypadModifier);
        if (watched == m_ui.Text1 && plain && key->key() == Qt::Key_Up) {
            btn_add_MouseDown();
            return true;
        }
        if (watched == m_ui.Text1 && plain && key->key() == Qt::Key_Down) {
            btn_sub_MouseDown();
            return true;
        }
        // Space counts once as it goes down, as a mouse button does; the
        // button still shows itself pressed.
        if (key->key() == Qt::Key_Space && plain && !key->isAutoRepeat()) {
            if (watched == m_ui.btn_add)
                btn_add_MouseDown();
            else if (watched == m_ui.btn_sub)
                btn_sub_MouseDown();
        }
    }
    return Form::eventFilter(watched, event);
}

void options::btn_add_MouseDown()
{
    const qint32 n = Text1Number();
    // No upper limit but the number's own: it stays at the largest.
    m_ui.Text1->setText(QString::number(n < std::numeric_limits<qint32>::max() ? n + 1 : n));
}

void options::btn_sub_MouseDown()
{
    qint32 n = Text1Number();
    if (n > std::numeric_limits<qint32>::min())
        --n;
    if (n == 0)
        n = 1;
    m_ui.Text1->setText(QString::number(n));
}

void options::Command1_Click()
{
    QStringList problems;
    Settings settings;
    if (Text1Number() == 0)
        m_ui.Text1->setText(QStringLiteral("1"));
    // All four in one save, so a crash cannot leave a mix of old and new.
    Settings::Options chosen;
    chosen.showAtStartup = checkValue(m_ui.chLoadHadith);
    chosen.random = m_ui.Option1->isChecked();
    chosen.order = m_ui.Option2->isChecked();
    chosen.startText = m_ui.Text1->text();
    if (!settings.saveOptions(chosen)) {
        const QString why = QStringLiteral("The options could not be saved: %1.").arg(settings.lastError());
        if (!m_saveFailed) {
            // The window stays, so the choices are not lost to a passing
            // fault; it cannot be closed but by OK, so the next OK closes it.
            m_saveFailed = true;
            warnUser(this, why
                               + QStringLiteral("\n\nPress OK to try again; if the options still cannot "
                                                "be saved, the window then closes without saving them."));
            return;
        }
        // Nothing unsaved is carried out: the main window, the index and
        // the start at login stay as the stored options have them.
        warnUser(this, why + QStringLiteral("\n\nThe window closes; the options stay as they were."));
        unload();
        return;
    }

    emit saved(m_ui.Option1->isChecked(), m_ui.Option2->isChecked(), settings.start());

    // The grey state registers nothing either way.
    const StartAtLogin state = checkValue(m_ui.chLoadHadith);
    if (state == StartAtLogin::On || state == StartAtLogin::Off) {
        const StartupResult result = RegisterStartup(
            state == StartAtLogin::On ? RegistrationMode::Register : RegistrationMode::Unregister, m_startDir);
        if (!result.ok) {
            problems << (state == StartAtLogin::On
                             ? QStringLiteral("Quenrith could not set itself to start at login: %1")
                             : QStringLiteral("Quenrith could not stop starting at login: %1"))
                            .arg(result.error);
        }
    }
    if (!problems.isEmpty())
        warnUser(this, problems.join(QStringLiteral("\n\n")));

    unload();
}

void options::closeEvent(QCloseEvent *event)
{
    // Only "OK, Insh'Allah!" closes the window, and it saves first; a close
    // from the window manager (Alt+F4) is refused.
    if (event->spontaneous()) {
        event->ignore();
        return;
    }
    event->accept();
}

} // namespace quenrith
