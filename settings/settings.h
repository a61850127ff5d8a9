#pragma once
// The nine values the program keeps for each user between runs, in the
// section "Options" of its store: the options file on Linux
// (settings/options_file.h), a registry key on Windows
// (settings/registry_store.h). Every key, default and conversion is written
// here once; windows use the typed accessors, or a Snapshot of every value
// from one read when an action needs more than one value, or one value
// twice. Nothing is cached: each accessor and each snapshot goes to the
// store, so a value saved by one window, or by another copy of the program,
// is seen at the next read anywhere.
//
// Keys are found without regard to letter case ("start" finds "Start"), and
// writing a key replaces any other spelling of it (the registry holds one
// value for all spellings, under the one it was first stored with). A
// stored text that does not convert gives the default and is left as it is.

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace quenrith {

struct StoredValues;

// The start-at-login check box of the options window, stored as its value
// "0", "1" or "2".
enum class StartAtLogin : qint16 {
    Off = 0,
    On = 1,
    // The grey state, which only a stored "2" gives: the options window's OK
    // neither registers nor unregisters.
    Unchanged = 2,
};

class Settings
{
public:
    // The store of the application named `appName`: the executable's file
    // name without its extension, so a renamed copy starts afresh.
    explicit Settings(const QString &appName = applicationName());

    // The running executable's file name without its extension.
    static QString applicationName();

    // Where the values live: a file on Linux, a registry key on Windows.
    QString location() const;

    // Raw access: the stored text, or `fallback` when the key is absent.
    QString read(const QString &key, const QString &fallback) const;
    // False when the store could not be written; lastError() says why.
    bool write(const QString &key, const QString &text);
    QString lastError() const { return m_error; }

    // Empty when the options file is absent or was read; else, in words for
    // the user, which file cannot be used and why.
    QString problem() const;

    // The options file is read only when it is a regular file of at most
    // this size; a save waits at most this long for another copy's lock.
    static constexpr qint64 kMaxFileSize = 1024 * 1024;
    static constexpr int kLockWaitMs = 2000;

    // The saying's text size in points, when stored: kMinTextSize to
    // kMaxTextSize; 0 stands for the default font.
    static constexpr qint32 kMinTextSize = 6;
    static constexpr qint32 kMaxTextSize = 72;

    // Every value as one read of the store gave it; the initial values are
    // the defaults, what a fresh user reads.
    struct Snapshot {
        // "Random": show tips at random.
        bool random = true;
        // "Order": show tips in order and remember the position.
        bool order = false;
        // "Start": the tip to continue from, and its text as stored, for the
        // options window's box.
        qint32 start = 1;
        QString startText = QStringLiteral("1");
        // "FirstTime": not yet closed with the main window's OK.
        bool firstTime = true;
        // "Show Hadith At Startup": anything but 0, 1 or 2 reads as On.
        StartAtLogin showAtStartup = StartAtLogin::On;
        // "Text Size": 0 when absent, and for anything that is not a whole
        // number from kMinTextSize to kMaxTextSize. Writing 0 removes the key.
        qint32 textSize = 0;
        // "Collection": the collection chosen in the main window's menu,
        // kept as stored: "English" or "Arabic" for the bundled ones, else
        // the path of the user's own file; empty when never chosen.
        QString collection;
        // "Show Arabic Text": the Arabic saying above the English one, where
        // the collection has the Arabic beside it.
        bool showArabic = false;
        // "Show Full Reference": the whole source, with its grading, under
        // the saying (the grading is part of what the line says).
        bool showFullReference = true;
        // As problem().
        QString problem;
    };
    Snapshot snapshot() const;

    // One value each, read on its own.
    bool random() const { return snapshot().random; }
    bool order() const { return snapshot().order; }
    qint32 start() const { return snapshot().start; }
    QString startText() const { return snapshot().startText; }
    bool firstTime() const { return snapshot().firstTime; }
    StartAtLogin showAtStartup() const { return snapshot().showAtStartup; }
    qint32 textSize() const { return snapshot().textSize; }
    QString collection() const { return snapshot().collection; }
    bool showArabic() const { return snapshot().showArabic; }
    bool showFullReference() const { return snapshot().showFullReference; }

    bool setRandom(bool value);
    bool setOrder(bool value);
    bool setStart(qint32 value);
    bool setStartText(const QString &text);
    bool setFirstTime(bool value);
    bool setShowAtStartup(StartAtLogin value);
    bool setTextSize(qint32 points);
    bool setCollection(const QString &choice);
    bool setShowArabic(bool value);
    bool setShowFullReference(bool value);

    // The options window's choices, saved in one go: the options file then
    // holds all of them or, if the program dies while saving, the earlier
    // set. The registry takes one value at a time; there each is written
    // over its old one, so a save cut short leaves each old or new, never
    // gone.
    struct Options {
        StartAtLogin showAtStartup = StartAtLogin::On;
        bool random = true;
        bool order = false;
        QString startText = QStringLiteral("1");
    };
    bool saveOptions(const Options &options);

private:
    StoredValues readStore(const QStringList &keys) const;
    bool update(const QList<std::pair<QString, QString>> &values, const QStringList &removed = {});

    QString m_appName;
    QString m_error;
};

} // namespace quenrith
