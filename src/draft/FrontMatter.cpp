#include "FrontMatter.h"

#include "DraftTrace.h"
#include "TextLine.h"

#include <QString>

namespace {

const QString kDraftKey = QStringLiteral("draft:");
const QString kParkMarker = QStringLiteral("draft:park");
const QString kDraftPrefix = QStringLiteral("draft");

// Changes the draft line `second` of `text` as `mode` says; a new line is
// ended by `lineBreak`.
void applyMode(QString &text, const TextLine &second, const QString &lineBreak, int mode)
{
    const QStringRef content = text.midRef(second.start, second.breakAt - second.start);
    const QString *replacement = nullptr; // replaces the content when set
    const QString *inserted = nullptr;    // a new line above, when set
    switch (mode) {
    case Park:
        if (content == kDraftKey)
            replacement = &kParkMarker;
        else if (content != kParkMarker)
            inserted = &kParkMarker;
        break;
    case Undraft:
        if (content.startsWith(kDraftKey)) {
            qCDebug(draftTrace) << "delete draft:park";
            text.remove(second.start, second.end() - second.start);
        }
        return;
    case RestoreDraft:
    case RestorePark: {
        const QString &wanted = mode == RestoreDraft ? kDraftKey : kParkMarker;
        if (content.startsWith(kDraftPrefix))
            replacement = &wanted;
        else
            inserted = &wanted;
        break;
    }
    default:
        return;
    }
    if (replacement)
        text.replace(second.start, second.breakAt - second.start, *replacement);
    else if (inserted)
        text.insert(second.start, *inserted + lineBreak);
}

} // namespace

QString rewriteDraftLine(const QString &text, const QString &lineBreak, int mode)
{
    // Written back line by line, each ended by the sequence: a text that ends
    // in two of them keeps its end, any other text gains one.
    QString rewritten = text;
    rewritten.reserve(text.size() + kParkMarker.size() + 2 * lineBreak.size());
    if (!text.endsWith(lineBreak + lineBreak))
        rewritten += lineBreak;

    if (!rewritten.startsWith(QLatin1String("---")))
        return rewritten;
    // A second line exists when the first one is ended within the text itself.
    const TextLine first = textLineAt(rewritten, 0);
    if (first.breakLength == 0 || first.end() > text.size())
        return rewritten;
    // The draft line ends at its own line break, whatever the file's usual
    // one: a line after it must never be taken for a part of it.
    applyMode(rewritten, textLineAt(rewritten, first.end()), lineBreak, mode);
    return rewritten;
}

QString draftKeyLine()
{
    return kDraftKey;
}

QString draftParkLine()
{
    return kParkMarker;
}
