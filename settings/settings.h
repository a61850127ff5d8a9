#pragma once
// The five values the program keeps for each user between runs. Every key,
// default and conversion is written here once; windows use the typed
// accessors. Nothing is cached: each read goes to the store, so a value saved
// by one window is seen at the next read anywhere.
//
// Keys are found without regard to letter case ("start" finds "Start"), and
// writing a key replaces any other spelling of it (the registry holds one
// value for all spellings, under the one it was first stored with). A
// stored text that does not convert gives the default and is left as it is.
//
// On Linux the store is an INI file. It is read only when it is a regular
// file of at most kMaxFileSize bytes; anything else gives the defaults and is
// left alone (said once on the error output). Every save rewrites the file
// whole beside it and then puts it in place, under a lock on "<file>.lock"
// that is waited for at most kLockWaitMs.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace quenrith {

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

    static constexpr qint64 kMaxFileSize = 1024 * 1024;
    static constexpr int kLockWaitMs = 2000;

    // "Random": show tips at random (default True).
    bool random() const;
    bool setRandom(bool value);

    // "Order": show tips in order and remember the position (default False).
    bool order() const;
    bool setOrder(bool value);

    // "Start": the tip to continue from (default 1).
    qint32 start() const;
    QString startText() const; // as stored, for the options window's box
    bool setStart(qint32 value);
    bool setStartText(const QString &text);

    // "FirstTime": not yet closed with the main window's OK (default True).
    bool firstTime() const;
    bool setFirstTime(bool value);

    // "Show Hadith At Startup": the start-at-login check box, 0, 1 or 2
    // (default 1; anything else also reads as 1).
    qint16 showAtStartup() const;
    bool setShowAtStartup(qint16 value);

    // "Text Size": the saying's text size in points; 0 when absent, and for
    // anything that is not a whole number from kMinTextSize to kMaxTextSize,
    // meaning the default font. Writing 0 removes the key.
    static constexpr qint32 kMinTextSize = 6;
    static constexpr qint32 kMaxTextSize = 72;
    qint32 textSize() const;
    bool setTextSize(qint32 points);

    // "Collection": the collection chosen in the main window's menu, kept
    // as stored: "English" or "Arabic" for the bundled ones, else the path
    // of the user's own file; empty when never chosen.
    QString collection() const;
    bool setCollection(const QString &choice);

    // "Show Arabic Text": the Arabic saying above the English one, where the
    // collection has the Arabic beside it (default False).
    bool showArabic() const;
    bool setShowArabic(bool value);

    // "Show Full Reference": the whole source, with its grading, under the
    // saying (default True: the grading is part of what the line says).
    bool showFullReference() const;
    bool setShowFullReference(bool value);

    // The options window's choices, saved in one go: the options file then
    // holds all of them or, if the program dies while saving, the earlier
    // set. The registry takes one value at a time; there each is written
    // over its old one, so a save cut short leaves each old or new, never
    // gone.
    struct Options {
        qint16 showAtStartup = 1;
        bool random = true;
        bool order = false;
        QString startText = QStringLiteral("1");
    };
    bool saveOptions(const Options &options);

private:
    std::optional<QString> stored(const QString &key) const;
    bool update(const QList<std::pair<QString, QString>> &values, const QStringList &removed = {});

    QString m_appName;
    QString m_error;
};

} // namespace quenrith
