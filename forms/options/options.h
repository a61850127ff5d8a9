#pragma once
// The options window: random or ordered display, the number of the tip to
// continue from, and whether the program starts at login. It reads the
// settings when it loads and writes them all with its one button,
// "OK, Insh'Allah!", which also updates the main window at once (the tip,
// its number and the method) and registers or unregisters the program.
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

    struct Controls {
        QGroupBox *Frame1 = nullptr;
        QCheckBox *chLoadHadith = nullptr;
        QLineEdit *temptext = nullptr;
        QPushButton *Command1 = nullptr;
        QGroupBox *Frame2 = nullptr;
        QRadioButton *Option1 = nullptr;
        QRadioButton *Option2 = nullptr;
        QLineEdit *Text1 = nullptr;
        QPushButton *btn_add = nullptr;
        QPushButton *btn_sub = nullptr;
    };
    const Controls &ui() const { return m_ui; }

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
