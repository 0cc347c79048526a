#include "OutputFile.h"

#include "SystemReason.h"
#include "WholeFileIo.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool saveWhole(const QString &name, const QByteArray &bytes, QString &error)
{
    QSaveFile file(name);
    errno = 0;
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    // The toolkit's message is in English; the call that failed left its reason.
    error = errno != 0 ? systemReason(errno) : file.errorString();
    return false;
}

} // namespace

bool writeOutputFile(const QString &name, const QByteArray &bytes, QString &error)
{
    if (name == QLatin1String("-")) {
        if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size())
            && std::fflush(stdout) == 0)
            return true;
        error = systemReason(errno);
        return false;
    }
    // Opened first, without creating or truncating anything, to learn what
    // the name leads to: a FIFO opens once a reader is there, as its writers
    // expect.
    const int fd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int openError = errno;
        if (openError == ENOENT)
            return saveWhole(name, bytes, error);
        error = systemReason(openError);
        return false;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        error = systemReason(errno);
        ::close(fd);
        return false;
    }
    if (S_ISREG(info.st_mode)) {
        ::close(fd);
        return saveWhole(name, bytes, error);
    }
    const bool written = writeAll(fd, bytes);
    if (!written)
        error = systemReason(errno);
    if (::close(fd) != 0 && written) {
        error = systemReason(errno);
        return false;
    }
    return written;
}
