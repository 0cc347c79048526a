#pragma once

#include <functional>

/// Runs `work` on a thread of its own on which the kernel refuses to swap two
/// names (renameat2 with RENAME_EXCHANGE fails with EINVAL), as it does on a
/// file system that cannot swap them (NFS, most FUSE file systems). The rest
/// of the process swaps as before. False, without running `work`, when such
/// a thread cannot be set up.
bool runWithoutNameSwaps(const std::function<void()> &work);
