#pragma once

#include <QString>

/// The note a park's plan gives when a site generator's configuration sets
/// the draft state of whole folders: Hugo's "cascade" with "draft" (in the
/// site's configuration or a section's "_index.md"), Jekyll's "defaults:"
/// with "published". A post without its own key line gets that value, not
/// the one the park counts it in. Looked for in `folder`, where the posts
/// are, and a few folders above it; empty when nothing sets it.
QString folderWideStateNote(const QString &folder);
