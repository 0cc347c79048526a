#include "LineStartFilter.h"

#include <QStringList>

#include <array>
#include <cstring>

namespace {

using Verdict = LineStartFilter::Verdict;

constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';

// A line holds no character that ends it; the one of these two that does not
// is dropped from its text before the expression sees it. Most bytes lie
// above both, which one compare tells.
bool isDroppedBreak(char byte)
{
    return uchar(byte) <= uchar(kCarriageReturn) && (byte == kCarriageReturn || byte == kLineFeed);
}

const QString kBoundary = QStringLiteral("\\b");

// Characters that stand for themselves in a QRegExp expression.
bool isLiteral(QChar ch)
{
    static const QString special = QStringLiteral("\\^$.|?*+()[]{}");
    return ch.unicode() >= 0x20 && ch.unicode() < 0x7F && !special.contains(ch);
}

char asciiLower(char byte)
{
    return byte >= 'A' && byte <= 'Z' ? char(byte - 'A' + 'a') : byte;
}

// A word character as QRegExp's "\b" sees it, for ASCII.
bool isWordByte(char byte)
{
    return (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z')
           || byte == '_';
}

// The UTF-8 forms of the characters beyond ASCII that a case mapping turns
// into ASCII (such as the Kelvin sign and the dotted capital I): only these can
// match an ASCII letter of the expression when case is ignored. Surrogates
// never map to ASCII, so the Basic Multilingual Plane is all there is to scan.
const QVector<QByteArray> &asciiFoldingSequences()
{
    static const QVector<QByteArray> sequences = [] {
        QVector<QByteArray> found;
        for (uint code = 0x80; code <= 0xFFFF; ++code) {
            if (QChar::isSurrogate(code))
                continue;
            if (QChar::toLower(code) < 0x80 || QChar::toUpper(code) < 0x80 || QChar::toTitleCase(code) < 0x80
                || QChar::toCaseFolded(code) < 0x80)
                found.append(QString(QChar(ushort(code))).toUtf8());
        }
        return found;
    }();
    return sequences;
}

// The first bytes of those forms, so that most lines that start beyond ASCII
// (in Japanese text nearly all of them) are ruled out by one look-up.
const std::array<bool, 256> &asciiFoldingLeads()
{
    static const std::array<bool, 256> leads = [] {
        std::array<bool, 256> found{};
        for (const QByteArray &sequence : asciiFoldingSequences())
            found[uchar(sequence.front())] = true;
        return found;
    }();
    return leads;
}

// True when the bytes at `at` are the UTF-8 form of a character that may fold
// to an ASCII one. Any other byte above 0x7F decodes to a character beyond
// ASCII, or to the replacement character, which matches no ASCII literal.
bool mayFoldToAscii(const char *at, int available)
{
    if (!asciiFoldingLeads()[uchar(*at)])
        return false;
    for (const QByteArray &sequence : asciiFoldingSequences()) {
        if (available >= sequence.size() && std::memcmp(at, sequence.constData(), size_t(sequence.size())) == 0)
            return true;
    }
    return false;
}

// One branch "\b^literal\b", either boundary optional; false for anything else.
bool parseStart(QString branch, bool ignoreCase, LineStartFilter::Start &start)
{
    start.boundaryBefore = branch.startsWith(kBoundary);
    if (start.boundaryBefore)
        branch.remove(0, kBoundary.size());
    // A final "\b" is a boundary only when its backslash is not escaped.
    start.boundaryAfter = branch.endsWith(kBoundary) && !branch.endsWith(QLatin1Char('\\') + kBoundary);
    if (start.boundaryAfter)
        branch.chop(kBoundary.size());
    if (branch.size() < 2 || branch.at(0) != QLatin1Char('^'))
        return false;
    for (const QChar ch : branch.midRef(1)) {
        if (!isLiteral(ch))
            return false;
        const char byte = char(ch.unicode());
        start.literal += ignoreCase ? asciiLower(byte) : byte;
    }
    return true;
}

Verdict judgeStart(const char *line, int length, const LineStartFilter::Start &start, bool ignoreCase, bool utf8)
{
    bool droppedBreaks = false;
    int at = 0;
    for (const char wanted : start.literal) {
        while (at < length && isDroppedBreak(line[at])) {
            ++at;
            droppedBreaks = true;
        }
        if (at == length)
            return Verdict::NoMatch;
        const char byte = line[at];
        if (uchar(byte) >= 0x80)
            return !utf8 || mayFoldToAscii(line + at, length - at) ? Verdict::Undecided : Verdict::NoMatch;
        ++at;
        if ((ignoreCase ? asciiLower(byte) : byte) != wanted)
            return Verdict::NoMatch;
    }
    if (droppedBreaks)
        return Verdict::Undecided;
    // Before the line's start there is no word character.
    if (start.boundaryBefore && !isWordByte(start.literal.front()))
        return Verdict::NoMatch;
    if (start.boundaryAfter) {
        const bool wordBefore = isWordByte(start.literal.back());
        if (at == length)
            return wordBefore ? Verdict::MatchAtStart : Verdict::NoMatch;
        const char next = line[at];
        if (uchar(next) >= 0x80 || isDroppedBreak(next))
            return Verdict::Undecided;
        if (isWordByte(next) == wordBefore)
            return Verdict::NoMatch;
    }
    return Verdict::MatchAtStart;
}

} // namespace

LineStartFilter::LineStartFilter(const QString &expression, bool regexpMode, Qt::CaseSensitivity caseSensitivity)
    : ignoreCase(caseSensitivity == Qt::CaseInsensitive)
{
    if (!regexpMode)
        return;
    QVector<Start> parsed;
    for (const QString &branch : expression.split(QLatin1Char('|'))) {
        Start start;
        if (!parseStart(branch, ignoreCase, start))
            return;
        parsed.append(start);
    }
    starts = parsed;
    for (const Start &start : qAsConst(starts)) {
        longestLiteral = qMax(longestLiteral, int(start.literal.size()));
        const char first = start.literal.front();
        openingBytes[uchar(first)] = true;
        if (ignoreCase && first >= 'a' && first <= 'z')
            openingBytes[uchar(first - 'a' + 'A')] = true;
    }
    openingBytes[uchar(kCarriageReturn)] = true;
    openingBytes[uchar(kLineFeed)] = true;
    // Most lines of Japanese text start beyond ASCII: in UTF-8 one look-up
    // rules them out.
    openingUtf8Bytes = openingBytes;
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        openingBytes[size_t(byte)] = true;
        openingUtf8Bytes[size_t(byte)] = asciiFoldingLeads()[size_t(byte)];
    }
}

LineStartFilter::Verdict LineStartFilter::judge(const char *line, int length, bool utf8) const
{
    if (!(utf8 ? openingUtf8Bytes : openingBytes)[uchar(line[0])])
        return Verdict::NoMatch;
    // Every start is anchored: any that matches puts the match at the start.
    Verdict verdict = Verdict::NoMatch;
    for (const Start &start : starts) {
        const Verdict each = judgeStart(line, length, start, ignoreCase, utf8);
        if (each == Verdict::MatchAtStart)
            return each;
        if (each == Verdict::Undecided)
            verdict = each;
    }
    return verdict;
}

LineStartFilter::Verdict LineStartFilter::judgeText(const QChar *line, int length, bool cut) const
{
    // A verdict looks at the characters of the longest literal and the one
    // after it, with the dropped line breaks among them. Those go to `judge` in
    // UTF-8: a character beyond ASCII keeps its form, so that one that folds
    // to ASCII is still found; a surrogate stands for a character that does not.
    char bytes[128];
    int size = 0;
    int characters = 0;
    for (int i = 0; i < length && characters <= longestLiteral; ++i) {
        if (size + 3 > int(sizeof bytes))
            return Verdict::Undecided;
        const ushort code = line[i].unicode();
        if (code >= 0x80 || !isDroppedBreak(char(code)))
            ++characters;
        if (code < 0x80) {
            bytes[size++] = char(code);
        } else if (code < 0x800) {
            bytes[size++] = char(0xC0 | (code >> 6));
            bytes[size++] = char(0x80 | (code & 0x3F));
        } else if (QChar::isSurrogate(code)) {
            std::memcpy(bytes + size, "\xEF\xBF\xBD", 3); // U+FFFD
            size += 3;
        } else {
            bytes[size++] = char(0xE0 | (code >> 12));
            bytes[size++] = char(0x80 | ((code >> 6) & 0x3F));
            bytes[size++] = char(0x80 | (code & 0x3F));
        }
    }
    if (cut && characters <= longestLiteral)
        return Verdict::Undecided;
    return judge(bytes, size, true);
}
