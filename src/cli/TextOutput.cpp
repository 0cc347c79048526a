/*
 * Lines gather as text in m_pending and are turned into UTF-8 in m_buffer once 64 KiB of text has
 * gathered; the buffer goes to the stream once it holds 64 KiB. writeBytes converts the pending
 * text first, so lines and bytes come out in the order they were given.
 */
#include "TextOutput.h"

#include <QStringList>

#include <cerrno>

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
    // After the first failure nothing more goes to the stream, and m_failure keeps that first
    // error number.
    if (m_failure == 0) {
        errno = 0;
        const bool written = m_buffer.isEmpty()
                             || std::fwrite(m_buffer.constData(), 1, size_t(m_buffer.size()), m_stream)
                                    == size_t(m_buffer.size());
        if (!written || std::fflush(m_stream) != 0)
            m_failure = errno != 0 ? errno : EIO;
    }
    // What a failed stream did not take is lost: a later write must not
    // print it after lines that came later.
    m_buffer.resize(0);
    return m_failure == 0;
}
