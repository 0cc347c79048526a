#include "ContentDigest.h"

#include <xxhash.h>

#include <cstring>

namespace {

const QLatin1String kTag("xxh3:");
constexpr int kHashDigits = 16;

} // namespace

ContentDigest ContentDigest::of(const QByteArray &bytes)
{
    ContentDigest digest;
    digest.size = bytes.size();
    digest.hash = XXH3_64bits(bytes.constData(), size_t(bytes.size()));
    return digest;
}

QString ContentDigest::text() const
{
    return kTag + QStringLiteral("%1:%2").arg(hash, kHashDigits, 16, QLatin1Char('0')).arg(size);
}

bool ContentDigest::fromText(const QString &text, ContentDigest &digest)
{
    digest = ContentDigest();
    const int sizeAt = kTag.size() + kHashDigits + 1;
    if (!text.startsWith(kTag) || text.size() <= sizeAt || text.at(sizeAt - 1) != QLatin1Char(':'))
        return false;
    // Only the digits written: the number readers would pass over signs,
    // blanks and a "0x".
    const auto allOf = [&text](int from, int to, const char *digits) {
        for (int i = from; i < to; ++i) {
            const ushort c = text.at(i).unicode();
            if (c == 0 || c > 0x7f || !std::strchr(digits, char(c)))
                return false;
        }
        return true;
    };
    if (!allOf(kTag.size(), sizeAt - 1, "0123456789abcdef") || !allOf(sizeAt, text.size(), "0123456789"))
        return false;
    bool sizeRead = false;
    const qint64 size = text.midRef(sizeAt).toLongLong(&sizeRead);
    if (!sizeRead)
        return false;
    digest.size = size;
    digest.hash = text.midRef(kTag.size(), kHashDigits).toULongLong(nullptr, 16);
    return true;
}
