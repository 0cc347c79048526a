#include "FolderSearch.h"

#include "ProgressLine.h"
#include "SearchSession.h"

#include <QEventLoop>

FolderSearchSummary searchFolder(const QString &folder, bool subdirs, const SearchOptions &options,
                                 const std::function<void(const QStringList &)> &takeLines)
{
    SearchSession session;
    QEventLoop loop;
    ProgressLine progress;
    // Everything queued is taken at each look: lines are written out as the
    // search goes instead of piling up in memory.
    const auto drain = [&] { session.takeAllLines(takeLines); };
    QObject::connect(&session, &SearchSession::drainDue, &loop, [&] {
        drain();
        progress.show(QStringLiteral("検索中… %1 ファイル").arg(session.searchedFileCount()));
    });
    QObject::connect(&session, &SearchSession::finished, &loop, [&] {
        drain();
        loop.quit();
    });
    session.start(normalizedSearchPath(folder), subdirs, options);
    loop.exec();
    progress.clear();

    FolderSearchSummary summary;
    summary.listedFiles = session.resultFileCount();
    summary.readErrors = session.readErrors();
    summary.hitFileContents = session.hitFileContents();
    session.tearDown();
    return summary;
}
