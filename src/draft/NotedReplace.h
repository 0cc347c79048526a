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
/// the bytes it replaced. Sets the result, the backup and whether the journal
/// could not record it of `outcome`.
void replaceNoted(const TextFile &file, const QByteArray &content, BackupNumbers &numbers, RewriteJournal &journal,
                  RewriteOutcome &outcome);

/// The rewrite's result for the replace's `replaced`.
RewriteOutcome::Result rewriteResultOf(ReplaceOutcome::Result replaced);
