#pragma once

#include <QByteArray>
#include <QStringList>

class SiteFormat;
struct DetectionSettings;
enum class DraftState;

/// One post of a search as a line of JSON Lines, the object ended by a line
/// feed: "path", "format" (the site format's name), "encoding" (its IANA
/// name, "US-ASCII" for a post of ASCII bytes only), "lineBreak" ("CR", "LF"
/// or "CRLF"), "bom", "draft" ("drafted", "parked", "undrafted" or
/// "unreadable") and "hits", each hit with its "line", "column" (the display
/// column, as in the result line) and "text". `lines` are the post's result
/// lines (its file line and hit lines); its encoding, line breaks and
/// byte-order mark are detected as the search detects them, with `settings`.
/// The state is `hitState`, what the hit lines tell, in the default format; a
/// format that reads front matter reads it from the post.
QByteArray postJsonLine(const QStringList &lines, DraftState hitState, const SiteFormat &format,
                        const DetectionSettings &settings);
