#pragma once

#include <QChar>

// The characters that both readings of a settings value, as written by hand
// and as the toolkit writes it, give a meaning.
namespace ini {

inline const QChar kQuote(QLatin1Char('"'));
inline const QChar kBackslash(QLatin1Char('\\'));

/// A blank around a value or an item: a space or a tab.
inline bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

/// The value of the digit `c` in `base` (up to 16), or -1 when it is none.
inline int digitValue(QChar c, int base)
{
    const ushort u = c.unicode();
    int value = 16;
    if (u >= '0' && u <= '9')
        value = u - '0';
    else if (u >= 'a' && u <= 'f')
        value = u - 'a' + 10;
    else if (u >= 'A' && u <= 'F')
        value = u - 'A' + 10;
    return value < base ? value : -1;
}

} // namespace ini
