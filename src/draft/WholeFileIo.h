#pragma once

class QByteArray;

// The loops that read and write whole, going on after interrupted and
// partial calls.

/// Writes `bytes` whole to the open file `fd`, going on after interrupted
/// and partial writes; false, with errno set by the failing write, when the
/// disk is full, a size limit is reached or the write fails otherwise.
bool writeAll(int fd, const QByteArray &bytes);

/// Reads up to `size` bytes of the open file `fd` from its start into
/// `buffer`; returns how many it read before the end of the file, or -1 when a
/// read fails.
int readFromStart(int fd, char *buffer, int size);
