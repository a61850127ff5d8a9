#pragma once
// What the main window offers beyond its buttons, through keys and a context
// menu: back and forward through the tips shown in this run, copying the
// tip with its narrator and source, and the size of the saying's text
// (remembered per user). The window's own controls, texts and keys are
// untouched; this object sits beside them and uses the window's public
// routines.

#include "core/tip_history.h"

#include <QObject>

#include <functional>

class QAction;
class QActionGroup;
class QMenu;
class QPoint;
class QShortcut;
class QWidget;

namespace quenrith {

class frmTip;

class TipContextMenu : public QObject
{
    Q_OBJECT

public:
    // Made before the window loads, so the first tip is in the history;
    // `textSize` is the stored text size as the load read it.
    TipContextMenu(frmTip *window, qint32 textSize);
    ~TipContextMenu() override;

    // Back and forward through the tips shown in this run.
    void back();
    void forward();
    // The tip, its narrator and its source on the clipboard as plain text.
    void copyWithAttribution();
    // One point larger or smaller, or back to the default font.
    void largerText();
    void smallerText();
    void normalTextSize();

    const TipHistory &history() const { return m_history; }
    // The menu shown on a right click, outside the text box (tests).
    QMenu *buildMenu(QWidget *parent) const;

    // The saying's text size in points as it is now.
    qreal textPointSize() const;

    // The collection menu: the bundled English or Arabic, or a file of the
    // user's own, asked for in a file dialog; and the Arabic above the
    // English where the collection has it.
    void useEnglish();
    void useArabic();
    void chooseOwnFile();
    void toggleArabic();
    void toggleFullReference();
    // Stands in for the file dialog (tests): returns the file, or an empty
    // text for a cancelled dialog. An empty function restores the dialog.
    static void setOwnFileChooser(std::function<QString(QWidget *)> chooser);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAction *addAction(const char *name, const QString &text, QList<QKeySequence> keys,
                       void (TipContextMenu::*slot)());
    void tipDisplayed(qint32 index);
    void show(qint32 index);
    void updateActions();
    void setTextSize(qint32 points);
    void saveTextSize(qint32 points); // says why on the error output when it fails
    void showMenu(QWidget *on, const QPoint &pos, bool textBox);
    void collectionChanged(bool sameLength);
    void updateCollectionActions();

    frmTip *m_window;
    TipHistory m_history;
    bool m_navigating = false;
    int m_wheelDelta = 0;
    QAction *m_back = nullptr;
    QAction *m_forward = nullptr;
    QAction *m_copy = nullptr;
    QAction *m_larger = nullptr;
    QAction *m_smaller = nullptr;
    QAction *m_normal = nullptr;
    QActionGroup *m_collections = nullptr;
    QAction *m_english = nullptr;
    QAction *m_arabicCollection = nullptr;
    QAction *m_ownFile = nullptr;
    QAction *m_showArabic = nullptr;
    QAction *m_showFullReference = nullptr;
    QShortcut *m_backspace = nullptr;
};

} // namespace quenrith
