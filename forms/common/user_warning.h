#pragma once
// Tells the user that something the program tried did not work, in a
// warning box over `parent`. Tests put their own receiver in place so that
// no box waits for an answer.

#include <QString>

#include <functional>

class QWidget;

namespace quenrith {

void warnUser(QWidget *parent, const QString &text);

// The same without waiting: the box stays until the user closes it, or
// until `parent` goes.
void notifyUser(QWidget *parent, const QString &text);

// Receives the texts instead of the box; an empty function restores it.
void setUserWarningReceiver(std::function<void(const QString &)> receiver);

} // namespace quenrith
