#pragma once

#include "DraftRecord.h"
#include "RewriteBatch.h"
#include "SiteFormat.h"

#include <QByteArray>
#include <QList>
#include <QVector>

// The start-up snapshot kept in a file, so that a restore can run in another
// process than the search that took it. UTF-8 text, one line a post: the
// post's draft state, a tab, its path as the search prints it, and, where the
// search told it, a tab and what the post held (ContentDigest::text,
// "xxh3:<hash>:<size>"). The state is the line of a drafted or a parked post
// in the site's format (SiteFormat::stateWord: "draft:" and "draft:park" in
// the default one), or "none". A restore gives the post its start-up bytes
// back where it can, and else, as for a line without the digest (a file of
// an older version), the line of its state, as the window's restore does.
// Lines that start with "#" and empty lines say nothing, but for the line
// "# 形式: NAME" among the first ones, which names the site format of a file
// saved in another format than the default.

/// The file's text for `snapshot`, after a comment naming `folder`.
QByteArray snapshotFileText(const QList<DraftRecord> &snapshot, const QString &folder,
                            const SiteFormat &format = SiteFormat());

/// The restore that the snapshot file text `text`, written in `format`, calls
/// for, in its order. False when a line is not of the form above: `badLine`
/// is then its number, from 1, and `jobs` is left empty.
bool restoreJobsOfSnapshotFile(const QByteArray &text, QVector<RewriteJob> &jobs, int &badLine,
                               const SiteFormat &format = SiteFormat());

/// The site format the snapshot file text `text` was saved in: the one its
/// comment names, the default where it names none. False when it names a
/// format this program does not know.
bool siteFormatOfSnapshotFile(const QByteArray &text, SiteFormat &format);
