#pragma once
// The light-yellow picture box behind the tip, with the open book in its
// top-left corner. It takes the focus first when the window opens, so no
// button is pressed by a stray key.

#include <QFrame>
#include <QIcon>

namespace quenrith {

class TipPicture : public QFrame
{
    Q_OBJECT

public:
    explicit TipPicture(QWidget *parent = nullptr);
    void setIconSize(int pixels);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QIcon m_book;
    int m_iconSize = 32;
};

} // namespace quenrith
