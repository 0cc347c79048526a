#pragma once

class QByteArray;
class QString;

/// Writes `bytes` to `name`: "-" is standard output; a regular file, new or
/// existing, is written whole to a new file beside it and renamed over it
/// (through a link, at the link's target), so that it is never left cut
/// short; anything else that takes writes (a FIFO, a terminal, a device,
/// /dev/stdout onto a pipe) is written in place, never replaced. A folder is
/// an error. False when the bytes could not be written: `error` then says why.
bool writeOutputFile(const QString &name, const QByteArray &bytes, QString &error);
