// highlightbench FILE [KEYWORD]
//
// Colours the lines of FILE (a result pane dump, say) in a result-mode
// highlighter marking KEYWORD, and prints the time it took and a checksum of
// the formats, so that two builds can be compared for speed and sameness.
#include "Highlighter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    QFile file(args.value(1));
    if (args.size() < 2 || !file.open(QIODevice::ReadOnly)) {
        QTextStream(stderr) << "usage: highlightbench FILE [KEYWORD]\n";
        return 2;
    }
    QTextDocument document;
    document.setPlainText(QString::fromUtf8(file.readAll()));
    Highlighter highlighter(&document, true);
    highlighter.setLanguage(QString(), QString());

    QElapsedTimer timer;
    timer.start();
    highlighter.setFindPattern(QRegExp(args.value(2), Qt::CaseSensitive, QRegExp::RegExp));
    const qint64 ms = timer.elapsed();

    // The formats' positions, lengths and colours folded into one number.
    quint64 checksum = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
            checksum = checksum * 31 + quint64(range.start) * 7 + quint64(range.length);
            checksum = checksum * 31 + range.format.foreground().color().rgba()
                       + quint64(range.format.fontWeight());
        }
    }
    QTextStream(stdout) << "RESULT ms=" << ms << " blocks=" << document.blockCount()
                        << " checksum=" << checksum << '\n';
    return 0;
}
