#pragma once

#include "DraftRecord.h"
#include "RewriteBatch.h"
#include "SiteFormat.h"

#include <QByteArray>
#include <QList>
#include <QVector>

// The start-up snapshot kept in a file, so that a restore can run in another
// process than the search that took it. UTF-8 text, one line a post. Its
// header: the line "# postpark: 起動時のdraft（FOLDER）", which names the folder
// searched (or the one post), the line "# 版: 2" of the layout, the line
// "# 件数: N", the number of posts listed, and for a site format other than
// the default the line "# 形式: NAME". Then a line a post, four fields
// separated by tabs: the post's draft state, its path as the search prints
// it, what it held (ContentDigest::text, "xxh3:<hash>:<size>"; empty when
// the search did not tell), and its draft or key line at start-up (empty when
// it had none). The folder, the path and the line have "%", the control
// characters and DEL written as "%XX", so that any name comes back. The state
// is the line of a drafted or a parked post in the site's format
// (SiteFormat::stateWord: "draft:" and "draft:park" in the default one), or
// "none". Other lines that start with "#", and empty lines, say nothing.
//
// Files of layout 1 (no "# 版" line) are still read: the path as it stands,
// a tab, and the digest where the search told it; no line, no count. A
// restore gives the post its start-up bytes back where it can, and else, as
// for a post without the digest, the line of its state.
//
// The file is outside input, whoever made it: it is read whole or not at all.

/// The file's text for `snapshot`, with the header naming `folder`.
QByteArray snapshotFileText(const QList<DraftRecord> &snapshot, const QString &folder,
                            const SiteFormat &format = SiteFormat());

/// Why a snapshot file cannot be read: the line, from 1 (0: the file as a
/// whole), and what is wrong, in the user's words.
struct SnapshotFileError
{
    int line = 0;
    QString reason;
};

/// The restore that the snapshot file text `text`, written in `format`, calls
/// for, in its order. False, with `error` saying where and why and `jobs` left
/// empty, when a line is not of the form above, the text holds a NUL byte or
/// is not UTF-8, a post lacks the content column that others have, or the
/// posts are not as many as the header's count says (none, when it has none:
/// an empty file is no snapshot).
bool restoreJobsOfSnapshotFile(const QByteArray &text, QVector<RewriteJob> &jobs, SnapshotFileError &error,
                               const SiteFormat &format = SiteFormat());

/// The folder (or post) the snapshot file text `text` was taken of, as its
/// first line names it; empty when it names none.
QString folderOfSnapshotFile(const QByteArray &text);

/// The site format the snapshot file text `text` was saved in: the one its
/// comment names, the default where it names none. False when it names a
/// format this program does not know.
bool siteFormatOfSnapshotFile(const QByteArray &text, SiteFormat &format);
