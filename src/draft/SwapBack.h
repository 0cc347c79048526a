#pragma once

#include <QByteArray>

#include <functional>

struct FileStamp;

/// Undoes a swap that put a new file, stamped `newFile` and holding
/// `newContent`, at the name `name` of the open folder `folder`, when the file
/// that came out (now named `outName`, stamped `out` as it came out) is not
/// the file that was read: another program saved the post meanwhile.
///
/// The undo is a swap too, so a save landing at `name` in between comes out
/// of it; that one is then newer and goes back in turn, until the swap takes
/// out what the one before put there. The name then holds the last save of
/// another program (after 64 rounds, a save still coming out is kept aside
/// as below). The new file is removed; another program's file is never
/// removed: one that a later save superseded is kept beside the post as
/// `<name>.conflict.N`. `afterSwap` is called after each swap.
void swapBack(int folder, const QByteArray &name, const QByteArray &outName, const FileStamp &out,
              const FileStamp &newFile, const QByteArray &newContent, const std::function<void()> &afterSwap);
