#pragma once

#include "SiteFormat.h"

#include <QString>

/// The hint the status bar gives after a search of `folder` in `searched`:
/// when that is the default format, most of the `listed` posts had no hit
/// line (only `withHits` had), and `folder` or a folder above it holds a file
/// that suggests another format (SiteFormat::signFiles), the words that name
/// it. Empty otherwise: the format is never changed by itself.
QString siteFormatHint(const QString &folder, const SiteFormat &searched, int listed, int withHits);

/// The same hint on the command line, whatever the posts hold: its default
/// format reads a generator's site by other rules than the generator (the
/// draft line, the end of the file), so a generator's file is reason enough.
/// It names the option that chooses the format.
QString commandLineSiteFormatHint(const QString &folder, const SiteFormat &searched);
