/*
 * Turns a search's message into an entry by its prefix: the warning for a folder without posts
 * first, then each kind in the table, and otherwise the whole message as the path with a general
 * reason. Kinds with an empty reason ask the system again why the path does not open.
 */
#include "UnsearchedEntry.h"

#include "SearchMessages.h"
#include "SystemReason.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace {

struct MessageKind
{
    QLatin1String prefix;
    const char *reason; // UTF-8; empty: the system's reason for a failed open
};

const MessageKind kKinds[] = {
    {kBinaryFileError, "バイナリファイルのため検索しません"},
    {kFileSizeError, "大きすぎるため検索しません"},
    {kFileNameError, "名前をシステムの文字コードで読めないため開けません"},
    {kFileOpenError, ""},
    {kFolderOpenError, ""},
};

// Why `path` cannot be opened for reading, as the system says it now.
QString openFailureOf(const QString &path)
{
    // O_NONBLOCK makes an open of a FIFO with no writer return at once instead of waiting; a
    // descriptor that does open is closed straight away.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    // Saved at once, before close or any other call can change errno.
    const int error = errno;
    if (fd >= 0) {
        ::close(fd);
        return QStringLiteral("読み込めません");
    }
    return QStringLiteral("開けません（%1）").arg(systemReason(error));
}

} // namespace

UnsearchedEntry unsearchedEntryOf(const QString &message)
{
    UnsearchedEntry entry;
    if (message.startsWith(kNoPostFolderWarning)) {
        entry.path = message.mid(kNoPostFolderWarning.size());
        entry.reason = QStringLiteral("記事のないフォルダのため検索しません");
        entry.isError = false;
        entry.holdsNoPosts = true;
        return entry;
    }
    for (const MessageKind &kind : kKinds) {
        if (!message.startsWith(kind.prefix))
            continue;
        entry.path = message.mid(kind.prefix.size());
        // An empty reason is tested by its first byte; the two open errors have one, so the system
        // is asked again.
        entry.reason = *kind.reason ? QString::fromUtf8(kind.reason) : openFailureOf(entry.path);
        entry.isError = isReadFailure(message);
        return entry;
    }
    entry.path = message;
    entry.reason = QStringLiteral("検索できません");
    return entry;
}
