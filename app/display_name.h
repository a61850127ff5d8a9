#pragma once
// The display the program shows its windows on, named the same however it
// was spelled, so that one running copy is kept per display and not per
// way of writing it.
//
// X: the server the connection Qt opened really reaches. A local server is
// its number (":5", "unix:5", ":5.0", "-display :5" are one display); a
// server over the network is the address and port reached. A display
// reached over TCP is never taken for a local one of the same number, even
// on this machine: "localhost:10" is often another server (a forwarded
// one) than ":10".
// Wayland: the compositor's socket, its links followed ("wayland-1" and
// "$XDG_RUNTIME_DIR/wayland-1" are one display).

#include <QString>

namespace quenrith {

// The part of the running copy's name for the display of `platform` (as
// QGuiApplication::platformName() says it); the platform itself where it
// has no display of its own (off screen).
QString displayNamePart(const QString &platform);

// The X server a connected socket reaches; empty when it is not a socket.
QString xServerNamePart(int connectedSocket);
// The X display as written (in $DISPLAY), for when Qt's connection cannot
// be asked.
QString xDisplayNamePart(const QString &display);
// The Wayland display of this environment ($WAYLAND_DISPLAY, in
// $XDG_RUNTIME_DIR unless an absolute path).
QString waylandDisplayNamePart();

} // namespace quenrith
