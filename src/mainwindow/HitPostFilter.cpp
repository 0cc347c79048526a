#include "HitPostFilter.h"

#include "ResultText.h"

#include <QTextBlock>
#include <QTextDocument>

void showOnlyPostsWithHits(QTextDocument *document, bool hitPostsOnly, int fromBlock)
{
    QTextBlock block = document->findBlockByNumber(qMax(fromBlock, 0));
    if (!block.isValid())
        return;
    const int from = block.position();
    bool changed = false;
    // A block's text is built anew at each call: each is taken once.
    QString text = hitPostsOnly ? block.text() : QString();
    while (block.isValid()) {
        const QTextBlock next = block.next();
        const QString nextText = hitPostsOnly && next.isValid() ? next.text() : QString();
        // The last line of a running search may be a file line whose hits
        // are still to come: it is hidden until they do.
        const bool shown = !hitPostsOnly || !resulttext::isFileLine(text) || resulttext::isHitLine(nextText);
        if (block.isVisible() != shown) {
            block.setVisible(shown);
            changed = true;
        }
        block = next;
        text = nextText;
    }
    if (changed)
        document->markContentsDirty(from, document->characterCount() - from);
}
