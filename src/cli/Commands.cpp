#include "Commands.h"

#include "BatchRun.h"
#include "CommandLine.h"
#include "DraftSession.h"
#include "DraftSnapshot.h"
#include "FolderSearch.h"
#include "SearchMessages.h"
#include "SearchOptions.h"
#include "SearchSession.h"
#include "SnapshotFile.h"
#include "TextOutput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>

namespace {

// Says `message` on standard error as the program's own; returns the status
// of an error in what was asked.
int usageError(const QString &message)
{
    TextOutput(stderr).writeLine(QStringLiteral("postpark-cli: ") + message);
    return 2;
}

// Whether `path` names a folder, read as the search will read it.
bool isFolder(const QString &path)
{
    return QFileInfo(normalizedSearchPath(path)).isDir();
}

// A path as the search would print it, for comparing paths written by hand
// with the search's: absolute, without "." and ".." or doubled separators.
QString comparablePath(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Searches `folder` into `drafts`, its read errors on standard error.
FolderSearchSummary searchIntoDrafts(const QString &folder, bool subdirs, const SearchOptions &options,
                                     DraftSession &drafts)
{
    drafts.beginSearch(folder);
    const FolderSearchSummary summary =
        searchFolder(folder, subdirs, options, [&drafts](const QStringList &lines) { drafts.addResultLines(lines); });
    drafts.addFileContents(summary.hitFileContents);
    drafts.endSearch();
    TextOutput(stderr).writeLines(summary.readErrors);
    return summary;
}

// The paths of the --keep options and the --keep-from file, as the selection
// list reads its lines; false when the file cannot be read.
bool keptPaths(const CliRequest &request, QStringList &paths, QString &error)
{
    QStringList lines = request.keeps;
    if (!request.keepFrom.isEmpty()) {
        QFile file(request.keepFrom);
        if (!file.open(QIODevice::ReadOnly)) {
            error = QStringLiteral("--keep-from のファイルを読めません: %1").arg(request.keepFrom);
            return false;
        }
        const QString text = QString::fromUtf8(file.readAll());
        for (QString line : text.split(QLatin1Char('\n'))) {
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
            lines.append(line);
        }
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

int runBatch(QVector<RewriteJob> jobs, const CliRequest &request, const SearchOptions &options, const char *trace)
{
    RewriteBatch batch(std::move(jobs), options.detection, trace,
                       request.dryRun ? RewriteBatch::Writing::Nothing : RewriteBatch::Writing::Posts);
    TextOutput out(stdout);
    TextOutput errors(stderr);
    const int status = runBatchTellingEachPost(batch, out, errors);
    if (request.dryRun)
        errors.writeLine(QStringLiteral("（--dry-run のため、何も書き換えていません）"));
    return status;
}

QString snapshotSummary(const QList<DraftRecord> &snapshot, const QString &file)
{
    const DraftStateCounts counts = countDraftStates(snapshot);
    return QStringLiteral("%1 に保存しました：draft: %2 件、draft:park %3 件、draft 行なし %4 件")
        .arg(file)
        .arg(counts.drafted)
        .arg(counts.parked)
        .arg(counts.undrafted);
}

} // namespace

int runSearchCommand(const CliRequest &request, const SearchOptions &options)
{
    TextOutput out(stdout);
    TextOutput errors(stderr);
    bool anyListed = false;
    bool failed = false;
    for (const QString &folder : request.folders) {
        if (!isFolder(folder)) {
            errors.writeLine(QStringLiteral("postpark-cli: フォルダがありません: %1").arg(folder));
            failed = true;
            continue;
        }
        const FolderSearchSummary summary =
            searchFolder(folder, request.subdirs, options, [&out](const QStringList &lines) { out.writeLines(lines); });
        anyListed = anyListed || summary.listedFiles > 0;
        out.flush();
        errors.writeLines(summary.readErrors);
        errors.flush();
        for (const QString &error : summary.readErrors)
            failed = failed || isOpenFailure(error);
    }
    if (!out.flush())
        return usageError(QStringLiteral("標準出力に書き込めません"));
    return failed ? 2 : anyListed ? 0 : 1;
}

int runParkCommand(const CliRequest &request, const SearchOptions &options)
{
    const QString &folder = request.folders.first();
    if (!isFolder(folder))
        return usageError(QStringLiteral("フォルダがありません: %1").arg(folder));
    QStringList kept;
    QString error;
    if (!keptPaths(request, kept, error))
        return usageError(error);

    DraftSession drafts;
    searchIntoDrafts(folder, request.subdirs, options, drafts);
    const QStringList keptAsPrinted = asTheSearchPrintsThem(kept, drafts.hitFiles());
    const QStringList unmatched = drafts.unmatchedExceptions(keptAsPrinted);
    if (!unmatched.isEmpty())
        return usageError(QStringLiteral("次のパスは、park で書き換えるどの記事とも一致しません。何も書き換えていません。\n  ")
                          + unmatched.join(QStringLiteral("\n  ")));
    return runBatch(drafts.parkJobs(keptAsPrinted), request, options, "replace_start");
}

int runSnapshotCommand(const CliRequest &request, const SearchOptions &options)
{
    const QString &folder = request.folders.first();
    if (!isFolder(folder))
        return usageError(QStringLiteral("フォルダがありません: %1").arg(folder));
    DraftSession drafts;
    searchIntoDrafts(folder, request.subdirs, options, drafts);
    const QByteArray text = snapshotFileText(drafts.snapshot(), comparablePath(normalizedSearchPath(folder)));

    if (request.snapshotFile == QLatin1String("-")) {
        std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
        return std::fflush(stdout) == 0 ? 0 : usageError(QStringLiteral("標準出力に書き込めません"));
    }
    // Whole or not at all: a snapshot cut short would restore only some posts.
    QSaveFile file(request.snapshotFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        return usageError(QStringLiteral("スナップショットを保存できません: %1").arg(request.snapshotFile));
    TextOutput(stdout).writeLine(snapshotSummary(drafts.snapshot(), request.snapshotFile));
    return 0;
}

int runRestoreCommand(const CliRequest &request, const SearchOptions &options)
{
    QFile file(request.snapshotFile);
    if (!file.open(QIODevice::ReadOnly))
        return usageError(QStringLiteral("スナップショットファイルを読めません: %1").arg(request.snapshotFile));
    QVector<RewriteJob> jobs;
    int badLine = 0;
    if (!restoreJobsOfSnapshotFile(file.readAll(), jobs, badLine))
        return usageError(QStringLiteral("スナップショットファイル %1 の %2 行目を読めません")
                              .arg(request.snapshotFile)
                              .arg(badLine));
    return runBatch(jobs, request, options, "on_btnOriginal_clicked");
}
