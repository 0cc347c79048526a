#include "FolderSearch.h"

#include "FileMask.h"
#include "ProgressLine.h"
#include "ScanRequest.h"
#include "SearchMessages.h"
#include "StopSignals.h"
#include "SearchSession.h"
#include "SiteFormat.h"

#include <QEventLoop>
#include <QFileInfo>

namespace {

// Milliseconds between two takes of the search's result lines.
constexpr int kDrainInterval = 20;
// The same, for a search that stops at its first post.
constexpr int kFirstPostInterval = 1;

} // namespace

bool searchTargetOf(const QString &typed, bool subdirs, SearchTarget &target)
{
    QString path = normalizedSearchPath(typed);
    const QFileInfo info(path);
    if (info.isDir()) {
        target = {path, QString(), subdirs};
        return true;
    }
    path.chop(1); // the "/" the search path ends with
    const QFileInfo file(path);
    if (!file.isFile())
        return false;
    // The post is searched alone; its folder, spelt as the search prints the
    // paths in a folder (absolute), is what a snapshot of it covers.
    target.folder = normalizedSearchPath(file.absolutePath());
    target.post = target.folder + file.fileName();
    target.subdirs = false;
    return true;
}

bool FolderSearchResult::missedPosts() const
{
    for (const UnsearchedEntry &entry : unsearched) {
        if (entry.isError)
            return true;
    }
    return false;
}

FolderSearchResult searchTarget(const SearchTarget &target, const SearchOptions &options, const SiteFormat &format,
                                bool quiet, SearchExtent extent)
{
    FolderSearchResult result;
    SearchSession session;
    // Taken often, the posts are put in order while the search runs, on a
    // core its threads leave free, rather than all after its end. A search
    // that stops at its first post looks far more often, so as to stop
    // before its threads have read much more.
    session.setDrainInterval(extent == SearchExtent::Whole ? kDrainInterval : kFirstPostInterval);
    QEventLoop loop;
    ProgressLine progress(!quiet, ProgressLine::Meanwhile::Nothing);
    // Everything queued is taken at each look: the spool's lines move into
    // the result as the search goes instead of piling up twice.
    const auto drain = [&] { result.posts.add(session.takeAllLinesUtf8()); };
    QObject::connect(&session, &SearchSession::drainDue, &loop, [&] {
        drain();
        if (StopSignals::received() != 0
            || (extent == SearchExtent::UntilFirstPost && result.posts.count() > 0))
            session.abort();
        progress.show(QStringLiteral("検索中… %1 ファイル").arg(session.searchedFileCount()));
    });
    QObject::connect(&session, &SearchSession::finished, &loop, [&] {
        drain();
        loop.quit();
    });
    session.start(target.post.isEmpty() ? target.folder : target.post, target.subdirs, options,
                  format.searchExpression());
    loop.exec();
    progress.clear();

    // A post named on the command line is searched only when its name is a
    // post's, as in a folder; one that is not is named rather than dropped.
    const QString postMask = ScanRequest().mask;
    if (!target.post.isEmpty() && !FileMask(postMask).matchesMask(QFileInfo(target.post).fileName())) {
        const QString endings = QString(postMask).replace(QLatin1Char(' '), QStringLiteral("、"));
        result.unsearched.append(
            {target.post, QStringLiteral("Markdown の記事の名前（%1）ではないため検索しません").arg(endings), false});
    }
    for (const QString &message : session.readErrors())
        result.unsearched.append(unsearchedEntryOf(message));
    for (const QString &message : session.walkWarnings()) {
        if (message.startsWith(kNoPostFolderWarning))
            result.unsearched.append(unsearchedEntryOf(message));
    }
    result.listedFileContents = session.listedFileContents();
    session.tearDown();
    return result;
}
