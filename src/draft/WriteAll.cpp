/*
 * Repeats write until every byte is out, retrying on EINTR and resuming after partial writes.
 */
#include "WriteAll.h"

#include <QByteArray>

#include <cerrno>

#include <unistd.h>

bool writeAll(int fd, const QByteArray &bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        // Zero bytes written counts as failure, so the loop cannot spin.
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}
