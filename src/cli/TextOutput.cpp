#include "TextOutput.h"

#include <QStringList>

namespace {

constexpr int kBufferSize = 1 << 16;

} // namespace

TextOutput::TextOutput(FILE *stream)
    : m_stream(stream)
{
    m_pending.reserve(kBufferSize);
    m_buffer.reserve(kBufferSize * 4);
}

TextOutput::~TextOutput()
{
    flush();
}

void TextOutput::writeLine(const QString &line)
{
    m_pending += line;
    m_pending += QLatin1Char('\n');
    if (m_pending.size() >= kBufferSize) {
        encodePending();
        writeWhenFull();
    }
}

void TextOutput::writeLines(const QStringList &lines)
{
    for (const QString &line : lines)
        writeLine(line);
}

void TextOutput::writeBytes(const char *bytes, int size)
{
    encodePending();
    m_buffer.append(bytes, size);
    writeWhenFull();
}

void TextOutput::encodePending()
{
    if (m_pending.isEmpty())
        return;
    m_buffer += m_pending.toUtf8();
    m_pending.resize(0); // keeps its room
}

void TextOutput::writeWhenFull()
{
    if (m_buffer.size() >= kBufferSize)
        flush();
}

bool TextOutput::flush()
{
    encodePending();
    if (!m_buffer.isEmpty() && !m_failed)
        m_failed = std::fwrite(m_buffer.constData(), 1, size_t(m_buffer.size()), m_stream) != size_t(m_buffer.size());
    m_buffer.resize(0);
    m_failed = std::fflush(m_stream) != 0 || m_failed;
    return !m_failed;
}
