// Prints the text on the X clipboard as UTF-8. The end-to-end tests copy the
// main window's text box with real Ctrl+A, Ctrl+C and read it back with
// this, so they check what the user sees without a hook in the program.

#include <QClipboard>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QByteArray text = QGuiApplication::clipboard()->text().toUtf8();
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
