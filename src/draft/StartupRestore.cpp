#include "StartupRestore.h"

#include "BackupName.h"
#include "CodeSet.h"
#include "ContentDigest.h"
#include "FileOrigin.h"
#include "FileReplace.h"
#include "NotedReplace.h"
#include "RewriteJournal.h"
#include "TextFile.h"
#include "WholeFileIo.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Where a post's start-up bytes are, if anywhere.
struct StartupBytesFound
{
    RewriteOutcome::StartupBytes state = RewriteOutcome::NotRecorded;
    QByteArray bytes; // when GivenBack
};

// The record, among `records` (oldest first), of the rewrite that replaced the
// start-up bytes `startup`, followed only by rewrites of the very content the
// one before wrote, the last of them having written what the post holds now,
// `current`; null when there is none. Whoever changed the post in between
// keeps the change. The content alone counts, not the file that holds it: a
// checkout, a copy renamed over the post or a touch keeps the bytes this
// program wrote, and the replace checks the file it read before its swap.
const RewriteRecord *rewriteOfStartupBytes(const QVector<RewriteRecord> &records, const ContentDigest &current,
                                           const ContentDigest &startup, RewriteOutcome::StartupBytes &why)
{
    if (records.isEmpty()) {
        why = RewriteOutcome::NeverWritten;
        return nullptr;
    }
    why = RewriteOutcome::ChangedSinceWritten;
    if (records.constLast().written.content != current)
        return nullptr;
    for (int i = records.size() - 1; i >= 0; --i) {
        if (records.at(i).replaced == startup)
            return &records.at(i);
        if (i == 0) {
            why = RewriteOutcome::NotRecorded;
            break;
        }
        if (records.at(i).replaced != records.at(i - 1).written.content)
            break;
    }
    return nullptr;
}

// The bytes of the backup `rewrite` made of the post read as `file`, in the
// backup folder whose journal holds the record: a regular file of that name
// there, never one a link leads to.
bool readBackup(const TextFile &file, const RewriteRecord &rewrite, QByteArray &bytes)
{
    const Descriptor backups = openBackupFolder(file.origin.folder(), rewrite.place);
    const Descriptor backup(backups.isValid() ? ::openat(backups.get(), rewrite.backup.constData(),
                                                         O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)
                                              : -1);
    FileStamp stamp;
    if (!backup.isValid() || !FileStamp::ofOpenFile(backup.get(), stamp) || !S_ISREG(stamp.mode)
        || stamp.size > kMaxTextFileSize)
        return false;
    bytes.resize(int(stamp.size));
    return readFromStart(backup.get(), bytes.data(), bytes.size()) == bytes.size();
}

StartupBytesFound findStartupBytes(const TextFile &file, const ContentDigest &startup, RewriteJournal &journal)
{
    StartupBytesFound found;
    const QVector<RewriteRecord> records = journal.recordsOf(file.origin);
    const RewriteRecord *rewrite = rewriteOfStartupBytes(records, file.content, startup, found.state);
    if (!rewrite) {
        if (journal.isRefused(file.origin))
            found.state = RewriteOutcome::JournalRefused;
        return found;
    }
    // The bytes are checked, not trusted: a backup may have been edited,
    // replaced or deleted by hand.
    const bool emptyPost = rewrite->backup.isEmpty() && startup.size == 0;
    if (!emptyPost && (!readBackup(file, *rewrite, found.bytes) || ContentDigest::of(found.bytes) != startup)) {
        found.state = RewriteOutcome::BackupNotMatching;
        found.bytes.clear();
        return found;
    }
    found.state = RewriteOutcome::GivenBack;
    return found;
}

// The outcome of a post that holds its start-up bytes already, or of one that
// cannot even be read; false when the restore has more to do.
bool settledWithoutWriting(const TextFile &file, const ContentDigest &startup, RewriteOutcome &outcome)
{
    if (file.status == TextFile::Unreadable)
        return true;
    if (file.content != startup)
        return false;
    outcome.result = RewriteOutcome::Unchanged;
    outcome.startupBytes = RewriteOutcome::GivenBack;
    return true;
}

// How the draft-line rule, which came out as `result`, stands for start-up
// bytes found as `found`. A post with no rewrite of ours on record whose draft
// line needed nothing holds the user's own edit; one whose line had to change
// may have lost its journal after a park, and is named like any post without
// a record.
RewriteOutcome::StartupBytes lineRuleState(RewriteOutcome::StartupBytes found, RewriteOutcome::Result result)
{
    if (found == RewriteOutcome::NeverWritten && result != RewriteOutcome::Unchanged)
        return RewriteOutcome::NotRecorded;
    return found;
}

} // namespace

RewriteOutcome restoreStartupContent(const QString &path, const ContentDigest &startup, int lineMode,
                                     const QString &startupLine, const DetectionSettings &settings, BackupNumbers &numbers,
                                     RewriteJournal &journal, const SiteFormat &format)
{
    const TextFile file = readTextFile(path, settings);
    RewriteOutcome outcome;
    if (settledWithoutWriting(file, startup, outcome))
        return outcome;
    const StartupBytesFound found = findStartupBytes(file, startup, journal);
    if (found.state != RewriteOutcome::GivenBack) {
        outcome = rewriteReadPost(file, lineMode, numbers, journal, format, startupLine);
        outcome.startupBytes = lineRuleState(found.state, outcome.result);
        return outcome;
    }
    replaceNoted(file, found.bytes, numbers, journal, outcome);
    outcome.startupBytes = found.state;
    return outcome;
}

RewriteOutcome planStartupRestore(const QString &path, const ContentDigest &startup, int lineMode,
                                  const QString &startupLine, const DetectionSettings &settings, RewriteJournal &journal, BackupPlace place,
                                  const SiteFormat &format)
{
    const TextFile file = readTextFile(path, settings);
    RewriteOutcome outcome;
    if (settledWithoutWriting(file, startup, outcome))
        return outcome;
    const StartupBytesFound found = findStartupBytes(file, startup, journal);
    if (found.state != RewriteOutcome::GivenBack) {
        outcome = planReadPost(file, lineMode, place, format, startupLine);
        outcome.startupBytes = lineRuleState(found.state, outcome.result);
        return outcome;
    }
    outcome = plannedReplaceOf(file, place);
    outcome.startupBytes = found.state;
    return outcome;
}
