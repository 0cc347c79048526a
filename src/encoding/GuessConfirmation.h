#pragma once

#include <QtGlobal>

struct DetectionSettings;
struct NarrowTraits;

/// The code set of a file read whole, `length` bytes, whose first
/// `sampleLength` bytes (more than kUnclassifiedLength), of traits `sample`,
/// the sample rules read as `guess`: Shift-JIS, EUC-JP, ISO 2022-JP or UTF-8
/// without a mark, with line-break kind `lineBreak`, detected with `settings`.
///
/// The guess stands when the same rules over the whole file, with every test
/// run, come to it too. A short sample taken for Shift-JIS untested keeps it
/// while Shift-JIS decodes the whole file strictly, unless the rules find
/// UTF-8, or EUC-JP that decodes it strictly with more kana, or as many and
/// Shift-JIS sets half-width katakana beside full-width text. Otherwise the rules' answer is taken where the sample only
/// defaulted (7-bit text without ESC, or that short sample). Where the sample's own bytes made the guess, the one
/// of the two answers that decodes the whole file strictly is taken, the
/// guess first; when neither does, the guess stands.
int confirmNarrowGuess(int guess, const NarrowTraits &sample, const uchar *bytes, quint32 length,
                       quint32 sampleLength, int lineBreak, const DetectionSettings &settings);
