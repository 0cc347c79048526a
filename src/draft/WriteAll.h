#pragma once

class QByteArray;

/// Writes `bytes` whole to the open file `fd`, going on after interrupted
/// and partial writes; false, with errno set by the failing write, when the
/// disk is full, a size limit is reached or the write fails otherwise.
bool writeAll(int fd, const QByteArray &bytes);
