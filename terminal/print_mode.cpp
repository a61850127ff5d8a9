#include "print_mode.h"

#include "collection_location.h"
#include "tip_attribution.h"
#include "tip_line.h"
#include "tip_list.h"

#include <QDir>

namespace quenrith {

namespace {

bool blank(const QString &entry) { return entry.trimmed().isEmpty(); }

// Writes all of `text`; false when the stream would not take it (a full
// disk, a closed pipe).
bool writeAll(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    if (!bytes.isEmpty() && std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream) != size_t(bytes.size()))
        return false;
    return std::fflush(stream) == 0 && !std::ferror(stream);
}

int fail(std::FILE *err, const QString &message)
{
    writeAll(err, QStringLiteral("quenrith: ") + message + u'\n');
    return 1;
}

} // namespace

qint32 PrintableCount(const TipList &list)
{
    qint32 n = 0;
    for (qint32 i = 1; i <= list.count(); ++i)
        n += blank(list.item(i)) ? 0 : 1;
    return n;
}

QString PrintedTips(const TipList &list, bool all, qint32 pick)
{
    QString out;
    qint32 seen = 0;
    for (qint32 i = 1; i <= list.count(); ++i) {
        const QString entry = list.item(i);
        if (blank(entry))
            continue;
        ++seen;
        if (!all && seen != pick)
            continue;
        if (!out.isEmpty())
            out += u'\n';
        out += TipWithAttribution(SplitTipLine(entry)) + u'\n';
        if (!all)
            break;
    }
    return out;
}

int RunInTerminal(const CommandLine &commandLine, const QString &programDir, std::FILE *out,
                  std::FILE *err, const std::function<float()> &random)
{
    QString text;
    switch (commandLine.mode) {
    case CommandLine::Mode::Help:
        text = HelpText();
        break;
    case CommandLine::Mode::Version:
        text = VersionText();
        break;
    case CommandLine::Mode::Print: {
        const QString path = ChooseCollectionPath(commandLine.collection, programDir);
        const QString shownPath = QDir::toNativeSeparators(path);
        TipList list;
        const LoadResult loaded = LoadTips(path, list);
        if (!loaded.ok())
            return fail(err, QStringLiteral("the collection %1 could not be read: %2").arg(shownPath, loaded.reason));
        const qint32 count = PrintableCount(list);
        if (count == 0)
            return fail(err, QStringLiteral("the collection %1 holds no sayings").arg(shownPath));
        text = PrintedTips(list, commandLine.all, NextRandomIndex(random(), count));
        break;
    }
    case CommandLine::Mode::Window:
    case CommandLine::Mode::Error:
        return fail(err, commandLine.error.isEmpty() ? QStringLiteral("nothing to print") : commandLine.error);
    }
    if (!writeAll(out, text))
        return fail(err, QStringLiteral("could not write the output"));
    return 0;
}

} // namespace quenrith
