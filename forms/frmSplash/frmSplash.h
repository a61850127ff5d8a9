#pragma once
// The start-up window: the banner with the version, a loading note and two
// credit lines, shown while the program waits about three seconds before
// the main window comes. Any character key closes it early; the wait and
// the main window are the program start's (program_start.h), not this
// window's, so they carry on without it.

#include "forms/common/window_base.h"
#include "forms/common/window_instance.h"

#include <QPixmap>

class QLabel;

namespace quenrith {

class frmSplash : public Form, public WindowInstance<frmSplash>
{
    Q_OBJECT

public:
    explicit frmSplash(QWidget *parent = nullptr);

    // The texts of the two credit lines.
    static QString webSiteLine();
    static QString creditLine();

    // The window's controls, which tests look at.
    struct Controls {
        QLabel *Label1 = nullptr; // the version, on the banner
        QLabel *Label2 = nullptr; // "Now loading..."
        QLabel *Label3 = nullptr; // where updated versions are found
        QLabel *Label4 = nullptr; // the credit line
    };
    const Controls &ui() const { return m_ui; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    Controls m_ui;
    double m_scale = 1.0;
    QPixmap m_banner; // drawn once for the screen's pixel ratio, not on every paint
};

} // namespace quenrith
