#pragma once
// Makes a window keep the focus the way a modal window does, while it stays
// an ordinary modeless window: as long as it is shown, any other window of
// the program that is activated, clicked or typed into gets a beep, does
// nothing, and hands the focus back. Windows of other programs do not count,
// and neither do the program's message boxes, so a warning raised by the
// guarded window itself can be answered. Hiding or closing the guarded
// window ends the guard first, so closing it never rings.

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

namespace quenrith {

class Form;

class ModalGuard : public QObject
{
    Q_OBJECT

public:
    // Guards `form` whenever it is shown; owned by it.
    explicit ModalGuard(Form *form);
    ~ModalGuard() override;

    // The shown window that keeps the focus now (the one shown last), or
    // nullptr.
    static Form *keeper();
    // True, with a beep and the focus handed back, when `target` lies in
    // another window of the program than the one keeping the focus: what a
    // click on it gets. For what reaches a control without an event, such
    // as a screen reader's Press.
    static bool refuse(QWidget *target);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void engage();
    void release();
    bool blocks(QObject *watched, QEvent *event);
    void intrusion();

    // A plain widget pointer: while the window is being destroyed it is no
    // longer a Form.
    QPointer<QWidget> m_form;
    QElapsedTimer m_sinceBeep;
};

} // namespace quenrith
