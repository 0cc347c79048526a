#include "Commands.h"

#include "BatchRun.h"
#include "CommandLine.h"
#include "Diagnostics.h"
#include "DraftSession.h"
#include "DraftSnapshot.h"
#include "FolderSearch.h"
#include "FolderWideState.h"
#include "InputFiles.h"
#include "OutputFile.h"
#include "PostJson.h"
#include "ResultText.h"
#include "SearchOptions.h"
#include "SiteFormatHint.h"
#include "SnapshotFile.h"
#include "SnapshotSite.h"
#include "StopSignals.h"
#include "TextOutput.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <csignal>

namespace {

// The status of an error: in what was asked, or in reading the posts.
constexpr int kErrorStatus = 2;

// The largest snapshot file read: far above what a site of 200,000 posts
// makes (some 30 MB), far below what would strain the memory.
constexpr qint64 kMaxSnapshotFileSize = qint64(256) << 20;

// Says that `typed` names neither a folder nor a post.
int missingTarget(Diagnostics &diagnostics, const QString &typed)
{
    diagnostics.error(QStringLiteral("フォルダも記事もありません: %1").arg(typed));
    return kErrorStatus;
}

// A path as the search would print it, for comparing paths written by hand
// with the search's: absolute, without "." and ".." or doubled separators.
QString comparablePath(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Tells what the search could not search: errors always, the files passed
// over on purpose as notes.
void tellUnsearched(const FolderSearchResult &result, Diagnostics &diagnostics)
{
    QStringList withoutPosts;
    for (const UnsearchedEntry &entry : result.unsearched) {
        if (entry.holdsNoPosts) {
            withoutPosts.append(entry.path);
            continue;
        }
        const QString text = entry.path + QStringLiteral(": ") + entry.reason;
        if (entry.isError)
            diagnostics.error(text);
        else
            diagnostics.note(QStringLiteral("postpark-cli: ") + text);
    }
    // A site holds one .git and a node_modules or two: named by the first,
    // counted, and the way to search them said, on one line.
    if (!withoutPosts.isEmpty()) {
        std::sort(withoutPosts.begin(), withoutPosts.end());
        diagnostics.note(QStringLiteral("postpark-cli: 記事のないフォルダ %1 個を検索しませんでした（%2%3。検索するには --all-folders）")
                             .arg(withoutPosts.size())
                             .arg(withoutPosts.first(),
                                  withoutPosts.size() > 1 ? QStringLiteral(" など") : QString()));
    }
}

// Tells, before a search of `target` in the default format, that the folder
// looks like a generator's site, which has a format of its own.
void tellSiteFormatHint(const SearchTarget &target, const SiteFormat &format, Diagnostics &diagnostics)
{
    const QString hint = commandLineSiteFormatHint(target.folder, format);
    if (!hint.isEmpty())
        diagnostics.note(QStringLiteral("postpark-cli: ") + hint);
}

// Searches `target` into `drafts` and tells what it could not search; true
// when it missed posts it could not read.
bool searchIntoDrafts(const SearchTarget &target, const SearchOptions &options, const SiteFormat &format,
                      Diagnostics &diagnostics, DraftSession &drafts)
{
    tellSiteFormatHint(target, format, diagnostics);
    const FolderSearchResult result = searchTarget(target, options, format, diagnostics.quiet());
    drafts.beginSearch(target.folder, target.subdirs, format);
    drafts.addResultLines(result.posts.allLines());
    drafts.addFileContents(result.listedFileContents);
    drafts.endSearch();
    tellUnsearched(result, diagnostics);
    return result.missedPosts();
}

// True when a stop signal came before anything was written; says so.
bool stoppedBeforeWriting(Diagnostics &diagnostics)
{
    if (StopSignals::received() == 0)
        return false;
    diagnostics.error(QStringLiteral("止めました。何も書き換えていません"));
    return true;
}

// Whether a command that writes may go on after its search; says why not.
bool mayWriteAfterSearch(bool missedPosts, const CliRequest &request, Diagnostics &diagnostics)
{
    if (!missedPosts || request.force)
        return true;
    diagnostics.error(request.command == CliRequest::Command::Snapshot
                          ? QStringLiteral("読めない記事があるため、何も保存していません（--force で読めた記事だけ保存します）")
                          : QStringLiteral("読めない記事があるため、何も書き換えていません（--force で読めた記事だけ書き換えます）"));
    return false;
}

// The paths of the --keep options and the --keep-from file, as the selection
// list reads its lines; false when the file cannot be read.
bool keptPaths(const CliRequest &request, QStringList &paths, QString &error)
{
    QStringList lines = request.keeps;
    if (!request.keepFrom.isEmpty()) {
        QByteArray bytes;
        QStringList entries;
        QString why;
        if (!readInputFile(request.keepFrom, bytes, why)) {
            error = QStringLiteral("--keep-from のファイルを読めません: %1（%2）").arg(request.keepFrom, why);
            return false;
        }
        if (!keepEntriesOf(bytes, request.nulSeparated, entries, why)) {
            const QString source = request.keepFrom == QLatin1String("-")
                                       ? QStringLiteral("標準入力")
                                       : QStringLiteral("--keep-from のファイル %1 ").arg(request.keepFrom);
            error = QStringLiteral("%1の %2。何も書き換えていません").arg(source, why);
            return false;
        }
        lines += entries;
    }
    paths = exceptionListFrom(lines);
    return true;
}

// `kept` in the search's own spelling of each post of `listed`; a path that
// names none stays as written. A path is first compared as written, made
// absolute; one that names no post so is compared by where it leads, links
// resolved: "$PWD/a.md" in a working folder reached through a link, a path
// through a folder link. Two hard links to one file stay two posts.
QStringList asTheSearchPrintsThem(const QStringList &kept, const QStringList &listed)
{
    QHash<QString, QString> printed;
    for (const QString &file : listed)
        printed.insert(comparablePath(file), file);
    QHash<QString, QString> resolved; // filled at the first path that needs it
    QStringList paths;
    for (const QString &path : kept) {
        QString post = printed.value(comparablePath(path));
        if (post.isEmpty()) {
            if (resolved.isEmpty()) {
                for (const QString &file : listed)
                    resolved.insert(QFileInfo(file).canonicalFilePath(), file);
            }
            const QString target = QFileInfo(path).canonicalFilePath();
            post = target.isEmpty() ? path : resolved.value(target, path);
        }
        paths.append(post);
    }
    return paths;
}

// Refuses a park that keeps no post back without --keep-none: every draft
// line would go, and a keep list that came out empty by mistake (a typo in a
// pipe, an empty file) is more likely than a wish to publish everything.
void refuseEmptyKeepList(const DraftSession &drafts, const SiteFormat &format, Diagnostics &diagnostics)
{
    const DraftStateCounts counts = countDraftStates(drafts.latestRecords(), format);
    diagnostics.error(QStringLiteral("残す記事が 1 つもありません（--keep、--keep-from）。このまま park すると "
                                     "%1 件の記事を「%2」にするため、何も書き換えていません。"
                                     "すべてそうするときは --keep-none を付けます")
                          .arg(counts.drafted + counts.parked)
                          .arg(format.keepWords()));
}

// Refuses a park whose keep list names paths the search did not list.
void refuseUnmatched(const QStringList &paths, Diagnostics &diagnostics)
{
    QString text = QStringLiteral("次のパスは、検索したどの記事とも一致しません。何も書き換えていません。\n  ")
                   + paths.join(QStringLiteral("\n  "));
    // A keep file has no comments: a line meant as one is taken as a path.
    if (std::any_of(paths.cbegin(), paths.cend(), [](const QString &path) { return path.startsWith(QLatin1Char('#')); }))
        text += QStringLiteral("\n（残す記事のファイルでは、# で始まる行もパスとして読みます）");
    diagnostics.error(text);
}

int runBatch(QVector<RewriteJob> jobs, const CliRequest &request, const SearchOptions &options,
             const SiteFormat &format, const char *trace, Diagnostics &diagnostics)
{
    RewriteBatch batch(std::move(jobs), options.detection, trace,
                       request.dryRun ? RewriteBatch::Writing::Nothing : RewriteBatch::Writing::Posts, format,
                       request.backupPlace);
    QString refusal;
    if (!batch.lockStateFolders(refusal)) {
        diagnostics.error(refusal);
        return kErrorStatus;
    }
    // A reader that goes away stops the batch between two posts, through a
    // failed write, rather than killing it inside one.
    std::signal(SIGPIPE, SIG_IGN);
    TextOutput out(stdout);
    const int status = runBatchTellingEachPost(batch, out, diagnostics);
    if (request.dryRun)
        diagnostics.note(QStringLiteral("（--dry-run のため、何も書き換えていません）"));
    return status;
}

QString snapshotSummary(const DraftStateCounts &counts, const QString &file, const SiteFormat &format)
{
    return QStringLiteral("%1 に保存しました：%2 %3 件、%4 %5 件、draft 行なし %6 件")
        .arg(file, format.stateWord(DraftState::Drafted))
        .arg(counts.drafted)
        .arg(format.stateWord(DraftState::Parked))
        .arg(counts.parked)
        .arg(counts.undrafted);
}

// Prints the posts of `result` as JSON Lines.
void writeJsonLines(const FolderSearchResult &result, const SearchOptions &options, const SiteFormat &format,
                    TextOutput &out)
{
    // Each post's lines are decoded once, for its draft line and its object.
    QVector<QStringList> posts;
    QStringList allLines;
    for (int i = 0; i < result.posts.count(); ++i) {
        posts.append(result.posts.linesOf(i));
        allLines += posts.last();
    }
    DraftSession drafts;
    drafts.beginSearch(QString(), true, format);
    drafts.addResultLines(allLines);
    QHash<QString, QString> draftLines;
    for (const DraftRecord &record : drafts.latestRecords())
        draftLines.insert(record.file, record.draftLine);
    for (const QStringList &lines : qAsConst(posts)) {
        const QString draftLine = draftLines.value(resulttext::pathOfFileLine(lines.first()));
        out.writeBytes(postJsonLine(lines, draftStateOf(draftLine, format), format, options.detection));
    }
}

} // namespace

int runSearchCommand(const CliRequest &request, const SearchOptions &options, const SiteFormat &format)
{
    TextOutput out(stdout);
    Diagnostics diagnostics(request.quiet);
    bool anyListed = false;
    bool failed = false;
    for (const QString &folder : request.folders) {
        SearchTarget target;
        if (!searchTargetOf(folder, request.subdirs, target)) {
            missingTarget(diagnostics, folder);
            failed = true;
            continue;
        }
        tellSiteFormatHint(target, format, diagnostics);
        // Quiet, as grep -q: the answer is whether any post is listed, known
        // at the first one; nothing is printed.
        const FolderSearchResult result = searchTarget(
            target, options, format, request.quiet,
            request.quiet ? SearchExtent::UntilFirstPost : SearchExtent::Whole);
        anyListed = anyListed || result.posts.count() > 0;
        if (!request.quiet) {
            if (request.json)
                writeJsonLines(result, options, format, out);
            else
                result.posts.writeTo(out);
            if (!out.flush()) {
                diagnostics.outputFailed(out.failure());
                return kErrorStatus;
            }
        }
        tellUnsearched(result, diagnostics);
        failed = failed || result.missedPosts();
        if (request.quiet && anyListed)
            return 0; // whatever could not be read, as grep -q
    }
    return failed ? kErrorStatus : anyListed ? 0 : 1;
}

int runParkCommand(const CliRequest &request, const SearchOptions &options, const SiteFormat &format)
{
    const StopSignals stops(StopSignals::Calls::Restarted);
    Diagnostics diagnostics(request.quiet);
    SearchTarget target;
    if (!searchTargetOf(request.folders.first(), true, target))
        return missingTarget(diagnostics, request.folders.first());
    QStringList kept;
    QString error;
    if (!keptPaths(request, kept, error)) {
        diagnostics.error(error);
        return kErrorStatus;
    }

    DraftSession drafts;
    const bool missedPosts = searchIntoDrafts(target, options, format, diagnostics, drafts);
    if (stoppedBeforeWriting(diagnostics))
        return StopSignals::exitStatus();
    if (!mayWriteAfterSearch(missedPosts, request, diagnostics))
        return kErrorStatus;
    if (kept.isEmpty() && !request.keepNone) {
        refuseEmptyKeepList(drafts, format, diagnostics);
        return kErrorStatus;
    }
    const QStringList keptAsPrinted = asTheSearchPrintsThem(kept, drafts.listedFiles());
    const QStringList unmatched = drafts.unmatchedExceptions(keptAsPrinted);
    const QStringList withoutHits = drafts.listedWithoutHits(unmatched);
    QStringList notListed;
    for (const QString &path : unmatched) {
        if (!withoutHits.contains(path))
            notListed.append(path);
    }
    if (!notListed.isEmpty()) {
        refuseUnmatched(notListed, diagnostics);
        return kErrorStatus;
    }
    if (!withoutHits.isEmpty())
        diagnostics.note(QStringLiteral("postpark-cli: 次の記事には draft 行がないため、park でも書き換えません:\n  ")
                         + withoutHits.join(QStringLiteral("\n  ")));
    const QString folderWide = folderWideStateNote(target.folder);
    if (!folderWide.isEmpty())
        diagnostics.note(QStringLiteral("postpark-cli: ") + folderWide);
    // The pages a park leaves as they are, named as the window's plan names them.
    for (const QString &page : drafts.pages())
        diagnostics.note(QStringLiteral("ページなので書き換えません\t%1").arg(page));
    const int status = runBatch(drafts.parkJobs(keptAsPrinted), request, options, format, "replace_start", diagnostics);
    return missedPosts ? kErrorStatus : status;
}

int runSnapshotCommand(const CliRequest &request, const SearchOptions &options, const SiteFormat &format)
{
    // Interrupted: an open that waits for a FIFO's reader gives up at once.
    const StopSignals stops(StopSignals::Calls::Interrupted);
    Diagnostics diagnostics(request.quiet);
    SearchTarget target;
    if (!searchTargetOf(request.folders.first(), true, target))
        return missingTarget(diagnostics, request.folders.first());
    DraftSession drafts;
    const bool missedPosts = searchIntoDrafts(target, options, format, diagnostics, drafts);
    if (stoppedBeforeWriting(diagnostics))
        return StopSignals::exitStatus();
    if (!mayWriteAfterSearch(missedPosts, request, diagnostics))
        return kErrorStatus;
    const QString searched = target.post.isEmpty() ? target.folder : target.post;
    const QByteArray text = snapshotFileText(drafts.snapshot(), comparablePath(searched), format);

    QString why;
    if (!writeOutputFile(request.snapshotFile, text, why)) {
        diagnostics.error(QStringLiteral("スナップショットを保存できません: %1（%2）").arg(request.snapshotFile, why));
        return StopSignals::received() != 0 ? StopSignals::exitStatus() : kErrorStatus;
    }
    if (request.snapshotFile != QLatin1String("-"))
        diagnostics.note(snapshotSummary(drafts.snapshotCounts(), request.snapshotFile, format));
    return missedPosts ? kErrorStatus : 0;
}

int runRestoreCommand(const CliRequest &request, const SearchOptions &options, const SiteFormat &chosen)
{
    const StopSignals stops(StopSignals::Calls::Restarted);
    Diagnostics diagnostics(request.quiet);
    QByteArray text;
    QString why;
    if (!readInputFile(request.snapshotFile, text, why, kMaxSnapshotFileSize)) {
        diagnostics.error(QStringLiteral("スナップショットファイルを読めません: %1（%2）").arg(request.snapshotFile, why));
        return kErrorStatus;
    }
    // The file's own format rules; a --format that says otherwise is a mistake.
    SiteFormat format;
    if (!siteFormatOfSnapshotFile(text, format)
        || (!request.formatName.isEmpty() && format != chosen)) {
        diagnostics.error(QStringLiteral("スナップショットファイル %1 の形式は %2 ではありません（保存したときの形式を指定してください）")
                              .arg(request.snapshotFile, chosen.name()));
        return kErrorStatus;
    }
    QVector<RewriteJob> jobs;
    SnapshotFileError error;
    if (!restoreJobsOfSnapshotFile(text, jobs, error, format)) {
        const QString where = error.line > 0 ? QStringLiteral(" の %1 行目").arg(error.line) : QStringLiteral(" ");
        diagnostics.error(QStringLiteral("スナップショットファイル %1%2を読めません（%3）。何も書き換えていません")
                              .arg(request.snapshotFile, where, error.reason));
        return kErrorStatus;
    }
    // Whoever wrote the file, the restore writes only posts of its folder.
    const QString folder = folderOfSnapshotFile(text);
    for (const RewriteJob &job : qAsConst(jobs)) {
        if (!isPostOfSnapshotSite(job.path, folder, options)) {
            diagnostics.error(
                folder.isEmpty()
                    ? QStringLiteral("スナップショットファイル %1 の 1 行目にフォルダが書かれていません。何も書き換えていません")
                          .arg(request.snapshotFile)
                    : QStringLiteral("スナップショットファイル %1 の %2 は、フォルダ %3 の記事ではありません。何も書き換えていません")
                          .arg(request.snapshotFile, job.path, folder));
            return kErrorStatus;
        }
    }
    return runBatch(jobs, request, options, format, "on_btnOriginal_clicked", diagnostics);
}
