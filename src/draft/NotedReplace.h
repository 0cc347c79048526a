#pragma once

#include "FileReplace.h"
#include "FrontMatterRewrite.h"

class BackupNumbers;
class QByteArray;
class RewriteJournal;
struct TextFile;

/// Replaces the post read as `file` by `content` as replaceWithNumberedBackup
/// does, and records in `journal` the rewrite made: the post, its backup, the
/// version replaced and the version written, so that a restore, in this run or
/// a later one, can tell the post is still what this program wrote and find
/// the bytes it replaced. The record is appended as intended right before the
/// swap, and then confirmed or cancelled; when it cannot be appended, the post
/// is left as it was (JournalFailed). Sets the result and the backup of
/// `outcome`. `atMoment` as for replaceWithNumberedBackup.
void replaceNoted(const TextFile &file, const QByteArray &content, BackupNumbers &numbers, RewriteJournal &journal,
                  RewriteOutcome &outcome, const ReplaceMomentHook &atMoment = {});

/// The rewrite's result for the replace's `replaced`.
RewriteOutcome::Result rewriteResultOf(ReplaceOutcome::Result replaced);
