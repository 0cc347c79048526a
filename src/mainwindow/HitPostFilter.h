#pragma once

class QTextDocument;

/// Shows in the result pane's document `document` only the posts with hit
/// lines when `hitPostsOnly`: a file line followed by no hit line is hidden,
/// every other line shown. Lines are looked at from block `fromBlock` on; a
/// file line's hits follow it directly, so the lines before it keep their
/// state. Hidden lines keep their place: line numbers, the preview and a
/// double-click work as in the full pane, and the cursor keys pass them by.
void showOnlyPostsWithHits(QTextDocument *document, bool hitPostsOnly, int fromBlock = 0);
