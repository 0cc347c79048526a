#include "FolderSearch.h"

#include "ProgressLine.h"
#include "SearchSession.h"
#include "SiteFormat.h"

#include <QEventLoop>
#include <QFileInfo>

namespace {

// Milliseconds between two takes of the search's result lines.
constexpr int kDrainInterval = 20;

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
                                bool quiet)
{
    FolderSearchResult result;
    SearchSession session;
    // Taken often, the posts are put in order while the search runs, on a
    // core its threads leave free, rather than all after its end.
    session.setDrainInterval(kDrainInterval);
    QEventLoop loop;
    ProgressLine progress(!quiet, ProgressLine::Meanwhile::Nothing);
    // Everything queued is taken at each look: the spool's lines move into
    // the result as the search goes instead of piling up twice.
    const auto drain = [&] { result.posts.add(session.takeAllLinesUtf8()); };
    QObject::connect(&session, &SearchSession::drainDue, &loop, [&] {
        drain();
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

    for (const QString &message : session.readErrors())
        result.unsearched.append(unsearchedEntryOf(message));
    result.listedFileContents = session.listedFileContents();
    session.tearDown();
    return result;
}
