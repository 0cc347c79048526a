#include "SwapBack.h"

#include "Descriptor.h"
#include "FileOrigin.h"
#include "WholeFileIo.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Each round needs another program to save the post between two system
// calls of this one: far more than any editor does.
constexpr int kMaxRounds = 64;

// Whether the entry `name` of the open folder `folder`, stamped `now`, is
// the new file `newFile` still holding `content`, with no save in place under
// way: its times cannot tell, as it was written just now.
bool isUntouchedNewFile(int folder, const QByteArray &name, const FileStamp &now, const FileStamp &newFile,
                        const QByteArray &content)
{
    if (!now.isSameFile(newFile) || now.size != content.size())
        return false;
    const Descriptor file(::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    FileStamp opened;
    if (!file.isValid() || !FileStamp::ofOpenFile(file.get(), opened) || !opened.isSameFile(newFile)
        || isOpenForWriting(file.get()))
        return false;
    QByteArray bytes(content.size() + 1, Qt::Uninitialized); // one more, to see it did not grow
    bytes.truncate(std::max(readFromStart(file.get(), bytes.data(), bytes.size()), 0));
    return bytes == content;
}

// Gives the file named `outName` in the open folder `folder` the first free
// name `<name>.conflict.N` there, so that no later park takes it for a
// temporary of its own and removes it.
void keepAside(int folder, const QByteArray &name, const QByteArray &outName)
{
    constexpr int kNumbers = 1000;
    for (int number = 1; number <= kNumbers; ++number) {
        const QByteArray kept = name + ".conflict." + QByteArray::number(number);
        if (::renameat2(folder, outName.constData(), folder, kept.constData(), RENAME_NOREPLACE) == 0)
            return;
        // A file system that cannot refuse to replace in a rename still
        // refuses to link over a file.
        if (errno == EINVAL && ::linkat(folder, outName.constData(), folder, kept.constData(), 0) == 0) {
            ::unlinkat(folder, outName.constData(), 0);
            return;
        }
        if (errno != EEXIST)
            return;
    }
}

} // namespace

void swapBack(int folder, const QByteArray &name, const QByteArray &outName, const FileStamp &out,
              const FileStamp &newFile, const QByteArray &newContent, const std::function<void()> &afterSwap)
{
    FileStamp atName = newFile; // what the last swap put at the name
    FileStamp goingBack = out;  // what the next swap puts back
    for (int round = 0; round < kMaxRounds; ++round) {
        if (::renameat2(folder, outName.constData(), folder, name.constData(), RENAME_EXCHANGE) != 0)
            break; // the name is gone: another program removed the post
        if (afterSwap)
            afterSwap();
        FileStamp cameOut;
        if (!FileStamp::ofEntry(folder, outName, cameOut))
            return;
        const bool untouched = round == 0 ? isUntouchedNewFile(folder, outName, cameOut, atName, newContent)
                                          : cameOut.isUnchangedSinceRename(atName);
        if (untouched) {
            // Nothing came in between: the name holds the latest save again.
            if (round == 0)
                ::unlinkat(folder, outName.constData(), 0);
            else
                keepAside(folder, name, outName);
            return;
        }
        // Saved again meanwhile: that save is newer and goes back next.
        atName = goingBack;
        goingBack = cameOut;
    }
    keepAside(folder, name, outName);
}
