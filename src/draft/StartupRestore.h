#pragma once

#include "FrontMatterRewrite.h"

class BackupNumbers;
class QString;
class RewriteJournal;
struct ContentDigest;
struct DetectionSettings;

/// Gives the post `path` back the bytes it held at start-up, known as
/// `startup`, byte for byte: from the backup the first of this program's
/// rewrites since then made of them, as the journal records it, through the
/// same checked replace as a park, with a new numbered backup. Only while the
/// post is still exactly what this program last wrote into it, its rewrites
/// since start-up following each other with nobody's change between, and only
/// when the backup still holds those bytes. Otherwise the post gets its draft
/// line back as `lineMode` (RewriteMode) and the site's `format` say, its
/// start-up key line `startupLine` where the format has one (SiteFormat::restore),
/// and the outcome tells why; a post
/// that holds its start-up bytes already is not written at all, nor is one
/// this program never wrote whose draft line is right (the user's own edit).
/// What the post holds is compared by content, whatever file holds it.
RewriteOutcome restoreStartupContent(const QString &path, const ContentDigest &startup, int lineMode,
                                     const QString &startupLine, const DetectionSettings &settings, BackupNumbers &numbers,
                                     RewriteJournal &journal, const SiteFormat &format = SiteFormat());

/// What restoreStartupContent would do with the post `path`, as far as that
/// can be told without writing, keeping backups in `place`.
RewriteOutcome planStartupRestore(const QString &path, const ContentDigest &startup, int lineMode,
                                  const QString &startupLine, const DetectionSettings &settings, RewriteJournal &journal, BackupPlace place,
                                  const SiteFormat &format = SiteFormat());
