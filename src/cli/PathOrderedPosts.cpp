#include "PathOrderedPosts.h"

#include "ResultText.h"
#include "TextOutput.h"

#include <algorithm>
#include <cstring>

namespace {

// Where a file line's path starts in its post's bytes: after the "::" mark.
const int kPathStart = resulttext::fileLine(QString()).toUtf8().size();

} // namespace

void PathOrderedPosts::add(const QStringList &lines)
{
    for (const QString &line : lines) {
        if (resulttext::isFileLine(line)) {
            Post post;
            post.lines = line.toUtf8();
            post.pathEnd = post.lines.size();
            post.lines += '\n';
            m_posts.push_back(std::move(post));
            m_sorted = false;
        } else if (!m_posts.empty()) {
            QByteArray &bytes = m_posts.back().lines;
            bytes += line.toUtf8();
            bytes += '\n';
        }
    }
}

void PathOrderedPosts::keepOnly(const QString &path)
{
    const QByteArray wanted = resulttext::fileLine(path).toUtf8();
    m_posts.erase(std::remove_if(m_posts.begin(), m_posts.end(),
                                 [&wanted](const Post &post) { return post.lines.left(post.pathEnd) != wanted; }),
                  m_posts.end());
}

void PathOrderedPosts::sortIfNeeded() const
{
    if (m_sorted)
        return;
    // Stable: two file lines of one path (a folder named twice) keep their order.
    std::stable_sort(m_posts.begin(), m_posts.end(), [](const Post &a, const Post &b) {
        const int aLength = a.pathEnd - kPathStart;
        const int bLength = b.pathEnd - kPathStart;
        const int order = std::memcmp(a.lines.constData() + kPathStart, b.lines.constData() + kPathStart,
                                      size_t(std::min(aLength, bLength)));
        return order != 0 ? order < 0 : aLength < bLength;
    });
    m_sorted = true;
}

const PathOrderedPosts::Post &PathOrderedPosts::at(int index) const
{
    sortIfNeeded();
    return m_posts.at(size_t(index));
}

QStringList PathOrderedPosts::linesOf(int index) const
{
    QStringList lines = QString::fromUtf8(at(index).lines).split(QLatin1Char('\n'));
    lines.removeLast(); // after the last line feed
    return lines;
}

QStringList PathOrderedPosts::allLines() const
{
    QStringList lines;
    for (int i = 0; i < count(); ++i)
        lines += linesOf(i);
    return lines;
}

void PathOrderedPosts::writeTo(TextOutput &out) const
{
    sortIfNeeded();
    for (const Post &post : m_posts)
        out.writeBytes(post.lines);
}
