#pragma once

class QString;

/// What rewriteFrontMatter does with a post's draft line.
enum RewriteMode : int {
    Park = -1,        // "draft:park" as the draft line
    Undraft = 0,      // no draft line
    RestoreDraft = 1, // "draft:" as the draft line
    RestorePark = 2,  // "draft:park" as the draft line, replacing any "draft…" line
};

/// `text` with its draft line changed as `mode` says. The draft line is the
/// second line when the first begins with "---"; nothing else changes. The text
/// is cut into lines at `lineBreak` only; every line is written back ended by
/// it, and of two empty lines at the end only one stays, so a text gains a
/// final line break and keeps an empty last line once it has one.
QString rewriteDraftLine(const QString &text, const QString &lineBreak, int mode);

/// The draft line of a drafted post, "draft:", and of a parked one, "draft:park".
QString draftKeyLine();
QString draftParkLine();
