#pragma once
// The options window: random or ordered display, the number of the tip to
// continue from, and whether the program starts at login. It reads the
// settings when it loads and writes them all with its one button,
// "OK, Insh'Allah!", which also tells the main window (saved()), so that
// it shows the tip, its number and the method at once, and registers or
// unregisters the program.
//
// While shown it keeps the focus like a modal window (ModalGuard). It has
// no close box and no Cancel: the window only ever closes by saving.

#include "forms/common/window_base.h"
#include "forms/common/window_instance.h"

#include <QtGlobal>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace quenrith {

class options : public Form, public WindowInstance<options>
{
    Q_OBJECT

public:
    explicit options(QWidget *parent = nullptr);
    ~options() override;

    // The window's controls, which tests look at.
    struct Controls {
        QGroupBox *Frame1 = nullptr;       // "Startup"
        QCheckBox *chLoadHadith = nullptr; // start at login
        QLineEdit *temptext = nullptr;     // kept hidden, as designed
        QPushButton *Command1 = nullptr;   // OK: saves and closes
        QGroupBox *Frame2 = nullptr;       // "Hadith Seek"
        QRadioButton *Option1 = nullptr;   // random
        QRadioButton *Option2 = nullptr;   // in order, from Text1
        QLineEdit *Text1 = nullptr;        // the number to start from
        QPushButton *btn_add = nullptr;    // Text1 plus one
        QPushButton *btn_sub = nullptr;    // Text1 minus one
    };
    const Controls &ui() const { return m_ui; }

    // The folder start at login names: where the main window started. The
    // working folder until the main window says.
    void setStartDir(const QString &dir) { m_startDir = dir; }

signals:
    // OK saved the options: tips come at random, or in order from `start`;
    // neither when no choice was made.
    void saved(bool random, bool inOrder, qint32 start);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void Form_Load();
    void btn_add_MouseDown();
    void btn_sub_MouseDown();
    void Command1_Click();
    qint32 Text1Number() const;

    Controls m_ui;
    QString m_startDir;
    bool m_saveFailed = false; // the last OK could not save: the next one closes anyway
};

} // namespace quenrith
