#pragma once
// The about window: the program's name, version, icon, a greeting with the
// web address for updates, and the authors with a contact address. OK
// (also Enter and Esc) closes it. While shown it keeps the focus like a
// modal window (ModalGuard). It has no task-bar entry of its own and does
// not belong to the main window, which may close while it stays.

#include "forms/common/window_base.h"
#include "forms/common/window_instance.h"

class QLabel;
class QPushButton;

namespace quenrith {

class frmAbout : public Form, public WindowInstance<frmAbout>
{
    Q_OBJECT

public:
    explicit frmAbout(QWidget *parent = nullptr);
    ~frmAbout() override;

    // Where updated versions are found, and who wrote the program.
    static QString webAddress();
    static QString descriptionText();
    static QString disclaimerText();

    // The window's controls, which tests look at.
    struct Controls {
        QLabel *Label1 = nullptr; // the opening words, over the title
        QLabel *lblTitle = nullptr;
        QLabel *lblVersion = nullptr;
        QLabel *picIcon = nullptr;
        QLabel *lblDescription = nullptr;
        QWidget *Line1_0 = nullptr; // Line1(0): the white line
        QWidget *Line1_1 = nullptr; // Line1(1): the grey line above it
        QPushButton *cmdOK = nullptr;
        QLabel *lblDisclaimer = nullptr;
    };
    const Controls &ui() const { return m_ui; }

private:
    void buildControls();
    void applyFace();
    void cmdOK_Click();

    Controls m_ui;

protected:
    void showEvent(QShowEvent *event) override;
};

} // namespace quenrith
