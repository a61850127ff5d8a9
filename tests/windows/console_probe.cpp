// Starts a program as a console window's shell does, and writes what then
// stands in that console to a file: the way to see what a windowed program
// printed into the console that started it.
//
//   console_probe <out file> console  <program> [arguments...]
//       a console of the probe's own; the program gets no standard handles,
//       as a windowed program started from a console window gets none
//   console_probe <out file> explorer <program> [arguments...]
//       no console at all, as from Explorer; a message box the program
//       shows is read (its caption, then each of its texts on a line) and
//       closed with its OK
//
// Exits with the program's exit code; the out file holds, in UTF-8, the
// console's lines, trailing blanks cut, or the message boxes' texts.
#include <windows.h>

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::wstring quoted(const std::wstring &argument)
{
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos)
        return argument;
    std::wstring out = L"\"";
    for (wchar_t c : argument) {
        if (c == L'"')
            out += L'\\';
        out += c;
    }
    return out + L"\"";
}

std::string utf8(const std::wstring &text)
{
    if (text.empty())
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

// Every line of the console's screen buffer up to the cursor.
std::wstring consoleText()
{
    const HANDLE screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (screen == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(screen, &info))
        return L"(no console to read)\n";
    std::wstring text;
    std::vector<wchar_t> row(size_t(info.dwSize.X));
    for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
        DWORD read = 0;
        ReadConsoleOutputCharacterW(screen, row.data(), DWORD(row.size()), COORD{0, y}, &read);
        std::wstring line(row.data(), read);
        line.erase(line.find_last_not_of(L' ') + 1);
        text += line + L"\n";
    }
    CloseHandle(screen);
    return text;
}

std::wstring windowText(HWND window)
{
    wchar_t text[4096] = {};
    GetWindowTextW(window, text, int(std::size(text)));
    return text;
}

struct Search {
    DWORD process;
    HWND found;
};

// A message box (a dialog of the system's class) of the given process.
HWND messageBoxOf(DWORD process)
{
    Search search{process, nullptr};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto *search = reinterpret_cast<Search *>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            wchar_t className[64] = {};
            GetClassNameW(window, className, int(std::size(className)));
            if (owner != search->process || !IsWindowVisible(window) || std::wstring(className) != L"#32770")
                return TRUE;
            search->found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::wstring messageBoxText(HWND box)
{
    std::wstring text = windowText(box) + L"\n";
    EnumChildWindows(
        box,
        [](HWND child, LPARAM data) -> BOOL {
            const std::wstring line = windowText(child);
            if (!line.empty())
                *reinterpret_cast<std::wstring *>(data) += line + L"\n";
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&text));
    return text;
}

} // namespace

int wmain(int argc, wchar_t *argv[])
{
    if (argc < 4)
        return 2;
    const std::wstring mode = argv[2];
    std::wstring commandLine;
    for (int i = 3; i < argc; ++i)
        commandLine += (i > 3 ? L" " : L"") + quoted(argv[i]);

    // A console of its own, not whatever the probe was started with.
    FreeConsole();
    if (mode == L"console" && !AllocConsole())
        return 3;
    // The program is to find no standard handles.
    SetStdHandle(STD_INPUT_HANDLE, nullptr);
    SetStdHandle(STD_OUTPUT_HANDLE, nullptr);
    SetStdHandle(STD_ERROR_HANDLE, nullptr);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return 4;
    std::wstring boxes;
    while (WaitForSingleObject(process.hProcess, 100) == WAIT_TIMEOUT) {
        if (mode == L"console")
            continue;
        if (HWND box = messageBoxOf(process.dwProcessId)) {
            boxes += messageBoxText(box);
            PostMessageW(box, WM_COMMAND, IDOK, 0);
            Sleep(500);
        }
    }
    DWORD code = 5;
    GetExitCodeProcess(process.hProcess, &code);

    const std::string text = utf8(mode == L"console" ? consoleText() : boxes);
    FILE *out = _wfopen(argv[1], L"wb");
    if (!out)
        return 6;
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
    return int(code);
}
