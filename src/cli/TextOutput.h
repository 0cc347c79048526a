#pragma once

#include <QByteArray>
#include <QString>

#include <cstdio>

class QStringList;

/// Lines of text written to a stream in UTF-8, each ended by a line feed,
/// kept in a buffer of its own and written in large pieces: a search writes
/// tens of thousands of lines.
class TextOutput
{
public:
    explicit TextOutput(FILE *stream);
    /// Writes what is left.
    ~TextOutput();

    TextOutput(const TextOutput &) = delete;
    TextOutput &operator=(const TextOutput &) = delete;

    void writeLine(const QString &line);
    void writeLines(const QStringList &lines);
    /// Writes `bytes` as they are: lines already in UTF-8, each ended.
    void writeBytes(const QByteArray &bytes) { writeBytes(bytes.constData(), bytes.size()); }
    void writeBytes(const char *bytes, int size);
    /// Writes what the buffer holds; false once a write has failed.
    bool flush();
    /// Why the first failed write failed (an errno value); 0 while none has.
    int failure() const { return m_failure; }

private:
    void encodePending();
    void writeWhenFull();

    FILE *m_stream;
    // Lines gather as text and are turned into UTF-8 a large piece at a
    // time: one conversion per line would cost more than the search's own
    // formatting of it.
    QString m_pending;
    QByteArray m_buffer;
    int m_failure = 0;
};
