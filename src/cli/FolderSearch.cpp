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
    // The post's own folder, without its other posts or its subfolders,
    // spelt as the search prints the paths in a folder: absolute.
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
    session.start(target.folder, target.subdirs, options, format.searchExpression());
    loop.exec();
    progress.clear();

    for (const QString &message : session.readErrors()) {
        const UnsearchedEntry entry = unsearchedEntryOf(message);
        if (target.post.isEmpty() || entry.path == target.post || entry.path == target.folder)
            result.unsearched.append(entry);
    }
    result.hitFileContents = session.hitFileContents();
    session.tearDown();
    if (!target.post.isEmpty())
        result.posts.keepOnly(target.post);
    return result;
}
