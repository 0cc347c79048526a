/*
 * Moves whole buffers through write and pread, retrying calls a signal interrupted and going on
 * after partial ones.
 */
#include "WholeFileIo.h"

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
        // A write of zero bytes also ends the loop with false, so it cannot spin.
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

int readFromStart(int fd, char *buffer, int size)
{
    int done = 0;
    while (done < size) {
        // Reading at offset done leaves the file's own offset untouched.
        const ssize_t got = ::pread(fd, buffer + done, size_t(size - done), done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += int(got);
    }
    return done;
}
