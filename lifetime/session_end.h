#pragma once
// The end of a session: SIGTERM, SIGINT and SIGHUP (on Unix) and the session
// manager's request close the program's windows the normal way, so the main
// window stores its position as when the user closes it, and the program
// then ends with exit code 0. A signal that was ignored when the program
// started (nohup, trap '' INT) stays ignored. A window still open when the
// program quits is closed the same way.

class QApplication;

namespace quenrith {

void installSessionEnd(QApplication &app);

// Closes every window of the program through its own close handling, then
// ends the event loop.
void endSession();

// True while the windows close because the session ends or the program
// quits: a window closing then must not wait for an answer from the user.
bool sessionEnding();

} // namespace quenrith
