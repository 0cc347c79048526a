#include "IniCodec.h"

#include <QTextCodec>

namespace {

class PairKeepingUtf8Codec : public QTextCodec
{
public:
    QByteArray name() const override { return QByteArrayLiteral("postpark-ini-UTF-8"); }
    // No registered MIB: the codec is only ever handed over directly.
    int mibEnum() const override { return -4096; }

protected:
    QString convertToUnicode(const char *in, int length, ConverterState *state) const override
    {
        return utf8()->toUnicode(in, length, state);
    }

    QByteArray convertFromUnicode(const QChar *in, int length, ConverterState *state) const override
    {
        // One INI writer per thread at a time, so the held half belongs to it.
        // A half that no trailing half follows cannot be written in UTF-8 and is
        // dropped, as plain UTF-8 drops it, instead of reaching the next value.
        thread_local QChar heldHighSurrogate;
        QString text;
        if (!heldHighSurrogate.isNull() && length > 0 && in[0].isLowSurrogate())
            text.append(heldHighSurrogate);
        heldHighSurrogate = QChar();
        text.append(in, length);
        if (!text.isEmpty() && text.at(text.size() - 1).isHighSurrogate()) {
            heldHighSurrogate = text.at(text.size() - 1);
            text.chop(1);
        }
        return utf8()->fromUnicode(text.constData(), text.size(), state);
    }

private:
    static QTextCodec *utf8() { return QTextCodec::codecForName("UTF-8"); }
};

} // namespace

QTextCodec *iniCodec()
{
    // The toolkit owns every codec once it is made, and deletes it at exit.
    static QTextCodec *const codec = new PairKeepingUtf8Codec;
    return codec;
}
