#pragma once

#include <QtGlobal>

class QByteArray;
class QString;
class QTextCodec;
struct DetectionSettings;

/// Index into the table of encodings a file can be read and written in.
/// 0 is the locale's codec; kBinaryCodeSet marks a file that looks binary.
enum CodeSetIndex : int {
    kBinaryCodeSet = -2,
    kDefaultCodeSet = 0,
    kShiftJis = 1,
    kEucJp = 2,
    kIso2022Jp = 3,
    kUtf8 = 4,
    kUtf16Be = 5,
    kUtf16Le = 6,
    kUtf32Be = 7,
    kUtf32Le = 8,
};

/// The largest file read as text anywhere in the program, in bytes: the search
/// lists no larger file, and the preview and the rewrite read none, so every
/// file the search lists can be read by both. Far above any real post, small
/// enough that a few files held at once with their text stay within a few
/// hundred megabytes.
constexpr qint64 kMaxTextFileSize = qint64(32) << 20;

/// Line-break kind of a file.
enum LineBreak : int { CR = 0, LF = 1, CRLF = 2 };

/// Detects the encoding, line-break kind and byte-order mark of the file at
/// `path` as getWholeFileCodeSet does, from its bytes (at most
/// kMaxTextFileSize of them). A file that cannot be read gives the fallback
/// of `settings`. Thread-safe.
int getFileCodeSet(const QString &path, const DetectionSettings &settings, int &lineBreak, bool &bom);

/// Detects the encoding, line-break kind and byte-order mark of a file read
/// whole, `length` bytes: its first `settings.codeChkSize` bytes are the
/// sample that getBufferCodeSet classifies, or kBinaryCodeSet when they look
/// binary (then `lineBreak` and `bom` are untouched). A guess of Shift-JIS, EUC-JP,
/// ISO 2022-JP or UTF-8 without a mark that the sample leaves weak (the file
/// goes on beyond it, or a short sample was taken for Shift-JIS untested) is
/// checked against the whole file: where the same rules over all of it say
/// otherwise, their answer replaces a guess the sample only defaulted to, and
/// one the sample's bytes made when that does not decode the file strictly
/// and theirs does. The line-break kind and the mark are the sample's. Every
/// reader of a post detects with this, so all of them read it alike.
/// Thread-safe.
int getWholeFileCodeSet(const uchar *bytes, quint32 length, const DetectionSettings &settings, int &lineBreak,
                        bool &bom);

/// True when a file whose first bytes are the `length` bytes at `bytes` is
/// taken for binary: four zero bytes in a row, unless a UTF-32 mark starts
/// them. For a reader that looks at a large file's first bytes before it
/// reads the rest.
bool isBinarySample(const uchar *bytes, quint32 length);

/// Classifies a sample of `length` bytes; returns a code set 1..8.
int getBufferCodeSet(const uchar *bytes, quint32 length, const DetectionSettings &settings, int &lineBreak,
                     bool &bom);

/// True when `code` lies outside every range of code points the detector accepts.
bool isUnknownCodePoint(quint32 code);

/// The name the table gives code set `codeSet` ("Default" for 0 and for any
/// value outside the table).
const char *codeSetName(int codeSet);

/// The codec to read and write code set `codeSet` with; index 0, or any value
/// outside the table, gives the locale's codec. Never null.
QTextCodec *codecForCodeSet(int codeSet);

/// The bytes that end a line of kind `lineBreak` ("\r", "\n" or "\r\n"); a value
/// outside the kinds gives "\r\n".
QByteArray lineBreakText(int lineBreak);
