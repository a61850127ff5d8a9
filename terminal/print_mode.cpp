#include "terminal/print_mode.h"

#include "core/collection_location.h"
#include "core/line_stream.h"
#include "core/native_path.h"
#include "core/next_tip.h"
#include "core/tip_bytes.h"
#include "core/tip_list.h"

#include <QDir>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>

#ifdef Q_OS_UNIX
#include <csignal>
#endif

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#endif

namespace quenrith {

namespace {

// UTF-8 written to a stream. A Windows console is given the text itself: it
// would read bytes in a code page of its own, which is seldom UTF-8.
class StreamWriter
{
public:
    explicit StreamWriter(std::FILE *stream) : m_stream(stream)
    {
#ifdef Q_OS_WIN
        const intptr_t handle = _get_osfhandle(_fileno(stream));
        DWORD mode = 0;
        if (handle != -1 && GetConsoleMode(HANDLE(handle), &mode))
            m_console = HANDLE(handle);
#endif
    }

    // False when the stream would not take it all (a full disk, a closed
    // pipe).
    bool write(QByteArrayView bytes)
    {
#ifdef Q_OS_WIN
        if (m_console) {
            std::fflush(m_stream); // what went before, first
            // The decoder keeps a character cut at the end for the next call.
            const QString text = m_decoder(bytes);
            for (qsizetype at = 0; at < text.size();) {
                qsizetype chunk = std::min<qsizetype>(text.size() - at, 8192);
                if (chunk > 1 && text.at(at + chunk - 1).isHighSurrogate())
                    --chunk;
                DWORD written = 0;
                if (!WriteConsoleW(m_console, text.utf16() + at, DWORD(chunk), &written, nullptr) || written == 0)
                    return false;
                at += qsizetype(written);
            }
            return true;
        }
#endif
        return bytes.isEmpty()
               || std::fwrite(bytes.data(), 1, size_t(bytes.size()), m_stream) == size_t(bytes.size());
    }

private:
    std::FILE *m_stream;
#ifdef Q_OS_WIN
    HANDLE m_console = nullptr;
    QStringDecoder m_decoder{QStringDecoder::Utf8};
#endif
};

int fail(std::FILE *err, const QString &message)
{
    writeText(err, QStringLiteral("quenrith: ") + message + u'\n');
    return 1;
}

#ifdef Q_OS_UNIX
// While the terminal mode writes, a reader that goes away (`| head -1`) is
// an EPIPE from the write, which ends the output quietly, rather than a
// signal that kills the program.
class IgnoreBrokenPipe
{
public:
    IgnoreBrokenPipe()
    {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGPIPE, &ignore, &m_old);
    }
    ~IgnoreBrokenPipe() { ::sigaction(SIGPIPE, &m_old, nullptr); }
    IgnoreBrokenPipe(const IgnoreBrokenPipe &) = delete;
    IgnoreBrokenPipe &operator=(const IgnoreBrokenPipe &) = delete;

private:
    struct sigaction m_old {};
};
#endif

// The position in `list` of its `pick`-th tip that is not blank, or 0.
qint32 printablePosition(const TipList &list, qint32 pick)
{
    qint32 seen = 0;
    qint32 found = 0;
    list.forEachLine(1, [&](qint32 position, QByteArrayView line) {
        if (!isBlankLine(line, list.encoding()) && ++seen == pick)
            found = position;
        return found == 0;
    });
    return found;
}

} // namespace

qint32 printableCount(const TipList &list)
{
    qint32 n = 0;
    list.forEachLine(1, [&](qint32, QByteArrayView line) {
        n += isBlankLine(line, list.encoding()) ? 0 : 1;
        return true;
    });
    return n;
}

QString printedTips(const TipList &list, bool all, qint32 pick)
{
    QByteArray bytes;
    TipOutput out([&bytes](QByteArrayView written) {
        bytes += written;
        return true;
    });
    bool first = true;
    const qint32 from = all ? 1 : printablePosition(list, pick);
    if (from >= 1) {
        list.forEachLine(from, [&](qint32, QByteArrayView line) {
            if (isBlankLine(line, list.encoding()))
                return true;
            if (!first)
                out.append('\n');
            first = false;
            appendPrintedTip(line, list.encoding(), out);
            return all;
        });
    }
    out.flush();
    return QString::fromUtf8(bytes);
}

bool writeText(std::FILE *stream, const QString &text)
{
    return StreamWriter(stream).write(QByteArrayView(text.toUtf8())) && std::fflush(stream) == 0
           && !std::ferror(stream);
}

int runInTerminal(const CommandLine &commandLine, const QString &programDir, std::FILE *out, std::FILE *err,
                  const std::function<float()> &random)
{
#ifdef Q_OS_UNIX
    const IgnoreBrokenPipe quietPipe;
#endif
    // The text goes out as it is made: --print --all holds neither the
    // collection nor what it prints.
    int writeError = 0;
    StreamWriter writer(out);
    TipOutput output([&](QByteArrayView bytes) {
        if (writer.write(bytes))
            return true;
        writeError = errno ? errno : EIO;
        return false;
    });
    switch (commandLine.mode) {
    case CommandLine::Mode::Help:
        output.append(QByteArrayView(helpText().toUtf8()));
        break;
    case CommandLine::Mode::Version:
        output.append(QByteArrayView(versionText().toUtf8()));
        break;
    case CommandLine::Mode::Print: {
        const QString path = chooseCollectionPath(commandLine.collection, programDir);
        const QString shown = shownPath(path);
        bool any = false;
        LoadResult loaded;
        if (commandLine.all) {
            loaded = forEachLine(path, [&](LineSource &line, TipList::Encoding encoding) {
                const QByteArrayView whole = line.whole(); // almost always
                if (whole.isNull() ? isBlankLine(line, encoding) : isBlankLine(whole, encoding))
                    return true;
                if (any)
                    output.append('\n');
                any = true;
                if (whole.isNull())
                    appendPrintedTip(line, encoding, output);
                else
                    appendPrintedTip(whole, encoding, output);
                return !output.failed();
            });
        } else {
            TipList list;
            loaded = LoadTips(path, list);
            const qint32 count = loaded.ok() ? printableCount(list) : 0;
            if (count > 0) {
                any = true;
                const qint32 position = printablePosition(list, nextRandomIndex(random(), count));
                appendPrintedTip(list.line(position), list.encoding(), output);
            }
        }
        if (!loaded.ok())
            return fail(err, QStringLiteral("the collection %1 could not be read: %2").arg(shown, loaded.reason));
        if (!any)
            return fail(err, QStringLiteral("the collection %1 holds no sayings").arg(shown));
        break;
    }
    case CommandLine::Mode::Window:
    case CommandLine::Mode::Error:
        return fail(err, commandLine.error.isEmpty() ? QStringLiteral("nothing to print") : commandLine.error);
    }
    if (output.flush() && std::fflush(out) != 0)
        writeError = errno ? errno : EIO;
    // A reader that has gone away wants no more: done, and nothing to say.
    if (writeError == EPIPE)
        return 0;
    if (writeError != 0 || std::ferror(out))
        return fail(err, QStringLiteral("could not write the output"));
    return 0;
}

} // namespace quenrith
