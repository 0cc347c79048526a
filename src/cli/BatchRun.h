#pragma once

class RewriteBatch;
class TextOutput;

/// Runs a park or restore batch to its end and tells each post on a line of
/// its own, "<what became of it><TAB><path>": on `out` the posts rewritten or
/// left as they were, on `errors` those left alone and those a restore gave
/// their draft line only, "<why><TAB><path>"; then the counts on `out`.
/// Returns the exit status: 0 when every post was rewritten as asked or
/// needed nothing, 1 when some were not.
int runBatchTellingEachPost(RewriteBatch &batch, TextOutput &out, TextOutput &errors);
