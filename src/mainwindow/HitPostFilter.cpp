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
    for (; block.isValid(); block = block.next()) {
        // The last line of a running search may be a file line whose hits
        // are still to come: it is hidden until they do.
        const bool shown = !hitPostsOnly || !resulttext::isFileLine(block.text())
                           || (block.next().isValid() && resulttext::isHitLine(block.next().text()));
        if (block.isVisible() != shown) {
            block.setVisible(shown);
            changed = true;
        }
    }
    if (changed)
        document->markContentsDirty(from, document->characterCount() - from);
}
