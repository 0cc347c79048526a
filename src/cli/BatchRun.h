#pragma once

class Diagnostics;
class RewriteBatch;
class TextOutput;

/// Runs a park or restore batch to its end and tells each post on a line of
/// its own, "<what became of it><TAB><path>": on `out` the posts rewritten or
/// left as they were, on `diagnostics` those left alone and those a restore
/// gave their draft line only, "<why><TAB><path>"; then the counts as a note.
/// With quiet `diagnostics`, nothing goes to `out`.
/// Returns the exit status: 0 when every post was rewritten as asked or
/// needed nothing, 1 when some were left alone, on purpose or because they
/// could not be read, backed up or written, or got their draft line only:
/// each is named; 2 when `out` failed to take a post's line: the batch
/// stops after that post, and says how far it came. A stop signal
/// (StopSignals) stops it the same way, after the post in hand, and gives the
/// signal's status.
int runBatchTellingEachPost(RewriteBatch &batch, TextOutput &out, Diagnostics &diagnostics);
