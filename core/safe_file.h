#pragma once
// Writing a whole file so that nothing is lost and nothing else is touched.
//
// The new bytes go into a fresh file beside the target (created, never
// opened if it exists, never through a link; on Linux without a name until
// it is whole, where the file system allows), are written, flushed to disk
// and closed, every step checked; only then does the fresh file take the
// target's name. Whatever stood under that name before, a link included, is
// replaced, never written through; a folder there is refused. On any failure
// the old file stays as it was and the fresh one is removed.

#include <QByteArray>
#include <QString>

namespace quenrith {

struct FileWriteResult {
    bool ok = true;
    QString error; // what went wrong, for the user, when !ok
};

FileWriteResult writeFileReplacing(const QString &path, const QByteArray &bytes);

// What a link under the name stands for.
enum class LinkHandling {
    Replace,   // a pointer someone may have planted: replaced, as above
    FollowOwn, // a link the user made, to a regular file of their own, in a
               // folder of their own: that file is replaced in its folder,
               // its permission bits kept, and the link stays
};
FileWriteResult writeFileReplacing(const QString &path, const QByteArray &bytes, LinkHandling links);

// A save killed after its fresh file got a name leaves that file behind
// (where the file system cannot make a file without a name, from the start
// of the write). Removes such files of ours for `path`; only for a file
// whose saves are locked against each other, with the lock held.
void removeLeftTemporaries(const QString &path, LinkHandling links);

// The system's words for an error number (errno), for the user.
QString systemError(int code);

} // namespace quenrith
