#include "InputFiles.h"

#include "SystemReason.h"

#include <QFile>

#include <cerrno>
#include <cstdio>

bool readInputFile(const QString &name, QByteArray &bytes, QString &error, qint64 maxBytes)
{
    QFile file;
    errno = 0;
    const bool opened = name == QLatin1String("-") ? file.open(stdin, QIODevice::ReadOnly)
                                                   : (file.setFileName(name), file.open(QIODevice::ReadOnly));
    if (opened) {
        // Read as it comes, so that a pipe that never ends stops at the
        // limit rather than filling the memory.
        bytes.clear();
        constexpr qint64 kChunk = 1 << 16;
        for (;;) {
            const QByteArray chunk = file.read(kChunk);
            bytes += chunk;
            if (bytes.size() > maxBytes) {
                bytes.clear();
                error = QStringLiteral("%1 MiB を超えています").arg(maxBytes >> 20);
                return false;
            }
            if (chunk.isEmpty())
                break;
        }
        if (file.error() == QFileDevice::NoError)
            return true;
    }
    // The toolkit's message is in English; the call that failed left its reason.
    error = errno != 0 ? systemReason(errno) : file.errorString();
    return false;
}

bool keepEntriesOf(const QByteArray &bytes, bool nulSeparated, QStringList &entries, QString &error)
{
    entries.clear();
    const QList<QByteArray> pieces = bytes.split(nulSeparated ? '\0' : '\n');
    for (int i = 0; i < pieces.size(); ++i) {
        QByteArray piece = pieces.at(i);
        if (i == pieces.size() - 1 && piece.isEmpty())
            break; // after the last separator
        if (!nulSeparated) {
            if (piece.contains('\0')) {
                error = QStringLiteral("%1 行目に NUL があります（NUL 区切りのファイルには -z を付けます）").arg(i + 1);
                entries.clear();
                return false;
            }
            // A file saved by an editor on Windows: no path of a post holds a line break.
            if (piece.endsWith('\r'))
                piece.chop(1);
        }
        entries.append(QString::fromUtf8(piece));
    }
    return true;
}
