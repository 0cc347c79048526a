#pragma once

#include <QtGlobal>

/// quickCodeSet's answer for a sample it leaves to the full tally.
constexpr int kUndecidedCodeSet = -1;

/// The common case of getBufferCodeSet in one cheap pass: a sample without a
/// byte-order mark and without zero bytes. Returns what getBufferCodeSet
/// returns, or kUndecidedCodeSet (then `lineBreak` and `bom` are untouched).
int quickCodeSet(const uchar *bytes, quint32 length, int &lineBreak, bool &bom);

/// getBufferCodeSet by the full rules: every byte value counted, then the
/// marks, the wide probes and the multi-byte tests in turn. Any sample.
int fullTallyCodeSet(const uchar *bytes, quint32 length, int &lineBreak, bool &bom);
