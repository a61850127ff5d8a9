#pragma once
// An independent reading of the Desktop Entry rules for an Exec value, for
// checking what the autostart writer quotes: string escapes first, then the
// quoting of arguments, then %% as a literal %.

#include <QString>
#include <QStringList>

#include <optional>

// The string escape rule: \s \n \t \r \\ and nothing else.
inline std::optional<QString> unescapeStringValue(const QString &value)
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
        case 's':
            out += u' ';
            break;
        case 'n':
            out += u'\n';
            break;
        case 't':
            out += u'\t';
            break;
        case 'r':
            out += u'\r';
            break;
        case '\\':
            out += u'\\';
            break;
        default:
            return std::nullopt;
        }
    }
    return out;
}

// The Exec quoting rule: arguments split at spaces; an argument holding a
// reserved character must be quoted; inside double quotes only a backslash
// before " ` $ or a backslash is an escape, and a bare ` or $ is not
// allowed. Then %% is a literal %, and any other % is a field code, which a
// plain path must not hold.
inline std::optional<QStringList> splitExec(const QString &exec)
{
    static const QString reserved = QStringLiteral("\t\n\"'\\><~|&;$*?#()`");
    QStringList args;
    QString current;
    bool inArg = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (c == u' ') {
            if (inArg)
                args << current;
            current.clear();
            inArg = false;
            continue;
        }
        inArg = true;
        if (c == u'"') {
            for (++i;; ++i) {
                if (i == exec.size())
                    return std::nullopt; // not closed
                const QChar q = exec[i];
                if (q == u'"')
                    break;
                if (q == u'`' || q == u'$')
                    return std::nullopt; // must be escaped
                if (q == u'\\') {
                    if (++i == exec.size())
                        return std::nullopt;
                    const QChar e = exec[i];
                    if (e != u'"' && e != u'`' && e != u'$' && e != u'\\')
                        return std::nullopt;
                    current += e;
                    continue;
                }
                current += q;
            }
            continue;
        }
        if (reserved.contains(c))
            return std::nullopt; // unquoted reserved character
        current += c;
    }
    if (inArg)
        args << current;

    for (QString &arg : args) {
        QString plain;
        for (qsizetype i = 0; i < arg.size(); ++i) {
            if (arg[i] != u'%') {
                plain += arg[i];
                continue;
            }
            if (i + 1 == arg.size() || arg[i + 1] != u'%')
                return std::nullopt; // a field code
            plain += u'%';
            ++i;
        }
        arg = plain;
    }
    return args;
}

// The value as written after "Exec=" back to the argument list.
inline std::optional<QStringList> decodeExec(const QString &rawValue)
{
    const std::optional<QString> value = unescapeStringValue(rawValue);
    if (!value)
        return std::nullopt;
    return splitExec(*value);
}
