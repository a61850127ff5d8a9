#pragma once
// The help window: a read-only text that says what each button of the main
// window does, and OK. It is independent of the other windows: it neither
// keeps the focus nor belongs to the main window, and an open help window
// keeps the program running after the main window has closed.

#include "forms/common/window_base.h"
#include "forms/common/window_instance.h"

class QPlainTextEdit;
class QPushButton;

namespace quenrith {

class Form1 : public Form, public WindowInstance<Form1>
{
    Q_OBJECT

public:
    explicit Form1(QWidget *parent = nullptr);
    ~Form1() override;

    // The help text as the program holds it: every line ended by CR LF.
    // The program's own help, then a short list of the main window's keys
    // and menu, which the help has no word of.
    static QString helpText();
    static QString designText();
    static QString keysText();
    // The text the box holds, as set (the box itself breaks lines at LF).
    QString text() const { return m_text; }

    // The window's controls, which tests look at.
    struct Controls {
        QPlainTextEdit *Text1 = nullptr; // the help text
        QPushButton *Command1 = nullptr; // OK: closes
    };
    const Controls &ui() const { return m_ui; }

private:
    void buildControls();
    void setText(const QString &text);
    void Command1_Click();

    Controls m_ui;
    QString m_text;
};

} // namespace quenrith
