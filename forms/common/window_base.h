#pragma once
// What every window of the program shares: it counts towards the program's
// lifetime while it exists, it is destroyed when it closes (its "unload"),
// and it may name a default button (Enter) and a cancel button (Esc) the
// way dialog windows do, though it is an ordinary window.

#include <QPointer>
#include <QWidget>

class QPushButton;

namespace quenrith {

class Form : public QWidget
{
    Q_OBJECT

public:
    explicit Form(QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    ~Form() override;

    // Enter presses the focused button, or this one when no button has the
    // focus. The button is drawn as the default.
    void setDefaultButton(QPushButton *button);
    // Esc presses this one.
    void setCancelButton(QPushButton *button);

    // Closes and destroys the window; what the program calls unloading.
    void unload();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QPointer<QPushButton> m_default;
    QPointer<QPushButton> m_cancel;
};

} // namespace quenrith
