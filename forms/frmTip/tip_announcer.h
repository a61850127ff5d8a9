#pragma once
// Screen readers speak a new saying (Next, Back, Forward, the options' OK,
// another collection, a later start) without the focus moving: the window
// holds a notice, read as a notification, that is shown again with the
// saying and its narrator and source. When the window is not the active
// one (the options window still has the focus), it is shown when the
// window becomes active again, after the reader has said where the focus
// is. Nothing on screen changes: the notice has no size.

#include <QObject>
#include <QString>

class QLabel;
class QWidget;

namespace quenrith {

class frmTip;

class TipAnnouncer : public QObject
{
    Q_OBJECT

public:
    explicit TipAnnouncer(frmTip *window);

    // The notice and its label, which holds what was last told (tests).
    QWidget *notice() const { return m_notice; }
    QLabel *told() const { return m_label; }

private:
    void tipShown();
    void focusChanged(QWidget *old, QWidget *now);
    void tell();

    frmTip *m_window;
    QWidget *m_notice;
    QLabel *m_label;
    QString m_pending;
};

} // namespace quenrith
