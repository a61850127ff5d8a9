#include "forms/common/user_warning.h"

#include <QMessageBox>

namespace quenrith {

namespace {
std::function<void(const QString &)> g_receiver;
}

void warnUser(QWidget *parent, const QString &text)
{
    if (g_receiver) {
        g_receiver(text);
        return;
    }
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Quenrith"), text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void notifyUser(QWidget *parent, const QString &text)
{
    if (g_receiver) {
        g_receiver(text);
        return;
    }
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Quenrith"), text, QMessageBox::Ok, parent);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

void setUserWarningReceiver(std::function<void(const QString &)> receiver)
{
    g_receiver = std::move(receiver);
}

} // namespace quenrith
