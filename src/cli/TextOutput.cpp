#include "TextOutput.h"

#include <QString>
#include <QStringList>

namespace {

constexpr int kBufferSize = 1 << 16;

} // namespace

TextOutput::TextOutput(FILE *stream)
    : m_stream(stream)
{
    m_buffer.reserve(kBufferSize * 2);
}

TextOutput::~TextOutput()
{
    flush();
}

void TextOutput::writeLine(const QString &line)
{
    m_buffer += line.toUtf8();
    m_buffer += '\n';
    writeWhenFull();
}

void TextOutput::writeLines(const QStringList &lines)
{
    if (lines.isEmpty())
        return;
    m_buffer += lines.join(QLatin1Char('\n')).toUtf8();
    m_buffer += '\n';
    writeWhenFull();
}

void TextOutput::writeBytes(const QByteArray &bytes)
{
    m_buffer += bytes;
    writeWhenFull();
}

void TextOutput::writeWhenFull()
{
    if (m_buffer.size() >= kBufferSize)
        flush();
}

bool TextOutput::flush()
{
    if (!m_buffer.isEmpty() && !m_failed)
        m_failed = std::fwrite(m_buffer.constData(), 1, size_t(m_buffer.size()), m_stream) != size_t(m_buffer.size());
    m_buffer.clear();
    m_failed = std::fflush(m_stream) != 0 || m_failed;
    return !m_failed;
}
