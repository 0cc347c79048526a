#pragma once

#include <QtGlobal>

struct DetectionSettings;

/// What the rules for text in one of the 8-bit or 7-bit code sets (Shift-JIS,
/// EUC-JP, ISO 2022-JP, UTF-8 without a mark) look at.
struct NarrowTraits
{
    bool highBytes = false;     // a byte of 0x80 or above
    bool escape = false;        // an ESC byte
    bool eucExcluded = false;   // a byte in 0x7F..0x8D or 0x90..0xA0: EUC-JP never uses
                                // the C1 bytes apart from its single shifts 0x8E and 0x8F
    bool multiByteSign = false; // 0x80, 0xFD, 0xFE or 0xFF, rare in Shift-JIS

    /// Adds the traits of more bytes of the same text.
    NarrowTraits &operator|=(const NarrowTraits &other);
};

/// quickCodeSet's answer for a sample it leaves to the full tally.
constexpr int kUndecidedCodeSet = -1;

/// A sample of at most this many bytes is taken for Shift-JIS unlooked at.
constexpr quint32 kUnclassifiedLength = 4;

/// getBufferCodeSet, which also sets `traits`, when not null, to the sample's
/// traits where the rules for 8-bit and 7-bit text decided it.
int classifySample(const uchar *bytes, quint32 length, const DetectionSettings &settings, int &lineBreak, bool &bom,
                   NarrowTraits *traits);

/// The common case of classifySample in one cheap pass: a sample without a
/// byte-order mark and without zero bytes. Returns what getBufferCodeSet
/// returns, or kUndecidedCodeSet (then `lineBreak`, `bom` and `traits` are
/// untouched).
int quickCodeSet(const uchar *bytes, quint32 length, const DetectionSettings &settings, int &lineBreak, bool &bom,
                 NarrowTraits *traits = nullptr);

/// classifySample by the full rules: every byte value counted, then the
/// marks, the wide probes and the multi-byte tests in turn. Any sample.
int fullTallyCodeSet(const uchar *bytes, quint32 length, const DetectionSettings &settings, int &lineBreak,
                     bool &bom, NarrowTraits *traits = nullptr);

/// The traits of `length` bytes, in one pass.
NarrowTraits narrowTraitsOf(const uchar *bytes, quint32 length);

/// True when the rules take a sample with these traits for Shift-JIS without
/// testing it for EUC-JP and UTF-8: high bytes in a sample of at most
/// `settings.newfileDetectSize` bytes, CR or CRLF line ends, and none of the
/// bytes that make multiByteSign.
bool skipsMultiByteTests(quint32 length, const NarrowTraits &traits, int lineBreak,
                         const DetectionSettings &settings);

/// The rules for 8-bit and 7-bit text with the EUC-JP and UTF-8 tests run
/// whatever the length: ISO 2022-JP for 7-bit text with ESC, UTF-8 for other
/// 7-bit text with LF line ends and Shift-JIS for the rest of it; EUC-JP,
/// UTF-8 or else Shift-JIS for text with high bytes. `bytes` are those the
/// UTF-8 test runs over, the only use the rules have for them.
int classifyTestedNarrow(const uchar *bytes, quint32 length, const NarrowTraits &traits, int lineBreak);
