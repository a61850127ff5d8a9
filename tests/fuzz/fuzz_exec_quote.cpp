// The autostart entry's Exec quoting on any path, read back the way a
// desktop reads an Exec value: string escapes, then %%, then one quoted
// argument.

#include "autostart.h"
#include "fuzz_check.h"

#include <QStringList>

#include <optional>

namespace {

// Not empty, well-paired surrogates, no C0, DEL or C1 control character.
bool referenceSafe(const QString &path)
{
    if (path.isEmpty())
        return false;
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t c = path[i].unicode();
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
            return false;
        if (c >= 0xDC00 && c <= 0xDFFF)
            return false; // a low surrogate with no high one before it
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 == path.size())
                return false;
            const char16_t next = path[i + 1].unicode();
            if (next < 0xDC00 || next > 0xDFFF)
                return false;
            ++i;
        }
    }
    return true;
}

// The string value rule: \s \n \t \r \\ and nothing else after a backslash.
std::optional<QString> unescapeString(const QString &value)
{
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != u'\\') {
            out += value[i];
            continue;
        }
        if (++i == value.size())
            return std::nullopt;
        switch (value[i].unicode()) {
        case u's': out += u' '; break;
        case u'n': out += u'\n'; break;
        case u't': out += u'\t'; break;
        case u'r': out += u'\r'; break;
        case u'\\': out += u'\\'; break;
        default: return std::nullopt;
        }
    }
    return out;
}

// %% is a literal %; any other % starts a field code, which must not appear.
std::optional<QString> removeFieldEscapes(const QString &exec)
{
    QString out;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        if (exec[i] == u'%') {
            if (++i == exec.size() || exec[i] != u'%')
                return std::nullopt;
        }
        out += exec[i];
    }
    return out;
}

// Exactly one argument, in double quotes, where a backslash takes one of
// " ` $ \ as it is and those four never stand alone.
std::optional<QString> singleQuotedArgument(const QString &exec)
{
    if (exec.size() < 2 || exec.front() != u'"' || exec.back() != u'"')
        return std::nullopt;
    QString out;
    for (qsizetype i = 1; i < exec.size() - 1; ++i) {
        QChar c = exec[i];
        if (c == u'\\') {
            if (++i == exec.size() - 1)
                return std::nullopt;
            c = exec[i];
            if (c != u'"' && c != u'`' && c != u'$' && c != u'\\')
                return std::nullopt;
        } else if (c == u'"' || c == u'`' || c == u'$') {
            return std::nullopt;
        }
        out += c;
    }
    return out;
}

std::optional<QString> readExecValue(const QString &value)
{
    const auto unescaped = unescapeString(value);
    if (!unescaped)
        return std::nullopt;
    const auto exec = removeFieldEscapes(*unescaped);
    if (!exec)
        return std::nullopt;
    return singleQuotedArgument(*exec);
}

void checkPath(const QString &path)
{
    const bool safe = quenrith::isExecSafePath(path);
    FUZZ_CHECK(safe == referenceSafe(path));

    const std::optional<QString> entry = quenrith::autostartEntryText(path);
    FUZZ_CHECK(entry.has_value() == safe);
    if (!safe)
        return;

    const QString quoted = quenrith::desktopExecQuote(path);
    FUZZ_CHECK(readExecValue(quoted) == path);

    // In the whole entry: lines ended by LF, exactly one Exec line, and it
    // names the path.
    FUZZ_CHECK(entry->endsWith(u'\n') && !entry->contains(u'\r'));
    const QStringList lines = entry->chopped(1).split(u'\n');
    qsizetype execLines = 0;
    for (const QString &line : lines) {
        if (line.startsWith(QStringLiteral("Exec="))) {
            ++execLines;
            FUZZ_CHECK(readExecValue(line.sliced(5)) == path);
        }
    }
    FUZZ_CHECK(execLines == 1);
    FUZZ_CHECK(lines.contains(QLatin1StringView(quenrith::kAutostartMarkerKey) + QStringLiteral("=true")));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    checkPath(fuzz::fromUtf8(data, size));
    checkPath(fuzz::fromUtf16(data, size));
    return 0;
}
