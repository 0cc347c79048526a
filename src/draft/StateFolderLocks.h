#pragma once

#include "Descriptor.h"

#include <QString>
#include <QStringList>

#include <vector>

enum class BackupPlace;

/// The name of the lock file in a backup folder, there while a run that
/// writes into the folder holds it.
constexpr char kLockName[] = "postpark.lock";

/// The locks that make a park or a restore the one writer of the backup
/// folders it writes into (their backups and journal, and the posts beside
/// them): another run, in this program's window or on its command line,
/// waits a moment for them and is then refused. Searches take none. Released
/// when this goes, on a batch's normal end as on its stop.
class StateFolderLocks
{
public:
    StateFolderLocks() = default;
    ~StateFolderLocks();
    StateFolderLocks(const StateFolderLocks &) = delete;
    StateFolderLocks &operator=(const StateFolderLocks &) = delete;

    /// Locks the backup folder of `place` beside each of `posts`, made where missing, in
    /// the order of their paths, so that two runs never wait for each other
    /// in turn. False when another run holds one beyond the wait: `refusal`
    /// then says which and who holds it (its process and command), and none
    /// is held. A folder this run cannot write into is passed over. Each
    /// folder locked, and the posts' folder beside it, are rid of the
    /// temporaries that killed runs left there.
    bool lock(const QStringList &posts, BackupPlace place, QString &refusal);

private:
    void release();

    struct Held
    {
        Descriptor folder;
        Descriptor lock;
    };
    std::vector<Held> m_held;
};
