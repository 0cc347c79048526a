#include "Commands.h"

#include "BatchRun.h"
#include "CommandLine.h"
#include "Diagnostics.h"
#include "DraftSession.h"
#include "DraftSnapshot.h"
#include "FolderSearch.h"
#include "InputFiles.h"
#include "OutputFile.h"
#include "PostJson.h"
#include "ResultText.h"
#include "SearchOptions.h"
#include "SnapshotFile.h"
#include "SnapshotSite.h"
#include "TextOutput.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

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
    for (const UnsearchedEntry &entry : result.unsearched) {
        const QString text = entry.path + QStringLiteral(": ") + entry.reason;
        if (entry.isError)
            diagnostics.error(text);
        else
            diagnostics.note(QStringLiteral("postpark-cli: ") + text);
    }
}

// Searches `target` into `drafts` and tells what it could not search; true
// when it missed posts it could not read.
bool searchIntoDrafts(const SearchTarget &target, const SearchOptions &options, const SiteFormat &format,
                      Diagnostics &diagnostics, DraftSession &drafts)
{
    const FolderSearchResult result = searchTarget(target, options, format, diagnostics.quiet());
    drafts.beginSearch(target.folder, target.subdirs, format);
    drafts.addResultLines(result.posts.allLines());
    drafts.addFileContents(result.hitFileContents);
    drafts.endSearch();
    tellUnsearched(result, diagnostics);
    return result.missedPosts();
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

// `kept` in the search's own spelling of each post of `hitFiles`; a path that
// names none stays as written.
QStringList asTheSearchPrintsThem(const QStringList &kept, const QStringList &hitFiles)
{
    QHash<QString, QString> printed;
    for (const QString &file : hitFiles)
        printed.insert(comparablePath(file), file);
    QStringList paths;
    for (const QString &path : kept)
        paths.append(printed.value(comparablePath(path), path));
    return paths;
}

int runBatch(QVector<RewriteJob> jobs, const CliRequest &request, const SearchOptions &options,
             const SiteFormat &format, const char *trace, Diagnostics &diagnostics)
{
    RewriteBatch batch(std::move(jobs), options.detection, trace,
                       request.dryRun ? RewriteBatch::Writing::Nothing : RewriteBatch::Writing::Posts, format);
    QString refusal;
    if (!batch.lockStateFolders(refusal)) {
        diagnostics.error(refusal);
        return kErrorStatus;
    }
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
        out.writeBytes(postJsonLine(lines, draftStateOf(draftLine, format), options.detection));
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
        const FolderSearchResult result = searchTarget(target, options, format, request.quiet);
        anyListed = anyListed || result.posts.count() > 0;
        if (request.json)
            writeJsonLines(result, options, format, out);
        else
            result.posts.writeTo(out);
        out.flush();
        tellUnsearched(result, diagnostics);
        failed = failed || result.missedPosts();
    }
    if (!out.flush()) {
        diagnostics.error(QStringLiteral("標準出力に書き込めません"));
        return kErrorStatus;
    }
    return failed ? kErrorStatus : anyListed ? 0 : 1;
}

int runParkCommand(const CliRequest &request, const SearchOptions &options, const SiteFormat &format)
{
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
    if (!mayWriteAfterSearch(missedPosts, request, diagnostics))
        return kErrorStatus;
    const QStringList keptAsPrinted = asTheSearchPrintsThem(kept, drafts.hitFiles());
    const QStringList unmatched = drafts.unmatchedExceptions(keptAsPrinted);
    if (!unmatched.isEmpty()) {
        diagnostics.error(QStringLiteral("次のパスは、park で書き換えるどの記事とも一致しません。何も書き換えていません。\n  ")
                          + unmatched.join(QStringLiteral("\n  ")));
        return kErrorStatus;
    }
    const int status = runBatch(drafts.parkJobs(keptAsPrinted), request, options, format, "replace_start", diagnostics);
    return missedPosts ? kErrorStatus : status;
}

int runSnapshotCommand(const CliRequest &request, const SearchOptions &options, const SiteFormat &format)
{
    Diagnostics diagnostics(request.quiet);
    SearchTarget target;
    if (!searchTargetOf(request.folders.first(), true, target))
        return missingTarget(diagnostics, request.folders.first());
    DraftSession drafts;
    const bool missedPosts = searchIntoDrafts(target, options, format, diagnostics, drafts);
    if (!mayWriteAfterSearch(missedPosts, request, diagnostics))
        return kErrorStatus;
    const QString searched = target.post.isEmpty() ? target.folder : target.post;
    const QByteArray text = snapshotFileText(drafts.snapshot(), comparablePath(searched), format);

    QString why;
    if (!writeOutputFile(request.snapshotFile, text, why)) {
        diagnostics.error(QStringLiteral("スナップショットを保存できません: %1（%2）").arg(request.snapshotFile, why));
        return kErrorStatus;
    }
    if (request.snapshotFile != QLatin1String("-"))
        diagnostics.note(snapshotSummary(drafts.snapshotCounts(), request.snapshotFile, format));
    return missedPosts ? kErrorStatus : 0;
}

int runRestoreCommand(const CliRequest &request, const SearchOptions &options, const SiteFormat &chosen)
{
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
