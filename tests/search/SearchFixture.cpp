/*
 * Runs a search for a test on a ThreadedRelay and reshapes what it returns. SearchRun builds the
 * relay at construction and forwards the spool's finished signal to its own, which finishedSpy
 * records. A test calls start, then waitFinished, then reads from relay before tearDown, which the
 * destructor also runs. searchLines performs that sequence; linesByFile groups lines under the
 * file line above them.
 */
#include "SearchFixture.h"

#include "DraftSession.h"
#include "ResultText.h"
#include "ThreadedRelay.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr int kSearchTimeoutMs = 300000;

} // namespace

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.write(bytes);
}

SearchRun::SearchRun()
    : finishedSpy(this, &SearchRun::finished)
    , threaded(std::make_unique<ThreadedRelay>())
{
    relay = threaded->spool();
    connect(relay, &SignalSpool::finished, this, &SearchRun::finished);
}

SearchRun::~SearchRun()
{
    tearDown();
}

void SearchRun::start(const SearchParams &params)
{
    threaded->scan(params.request, params.options);
}

bool SearchRun::waitFinished()
{
    // The spy is checked first because finished can arrive before this call; wait alone would then
    // block for a second signal until the 300000 ms time-out.
    return !finishedSpy.isEmpty() || finishedSpy.wait(kSearchTimeoutMs);
}

void SearchRun::tearDown()
{
    threaded.reset();
    // relay came from threaded's spool, so it is cleared once threaded is gone.
    relay = nullptr;
}

QStringList searchLines(const SearchParams &params, QStringList *errors, QStringList *warnings)
{
    SearchRun run;
    run.start(params);
    if (!run.waitFinished())
        qFatal("search did not finish");
    QStringList lines;
    run.relay->takeResultLines(lines, 0);
    if (errors)
        run.relay->copyErrors(*errors);
    if (warnings)
        run.relay->copyWarnings(*warnings);
    return lines;
}

QMap<QString, QStringList> linesByFile(const QStringList &resultLines, QStringList *duplicates)
{
    QMap<QString, QStringList> files;
    QString current;
    for (const QString &line : resultLines) {
        if (resulttext::isFileLine(line)) {
            current = resulttext::pathOfFileLine(line);
            if (files.contains(current) && duplicates)
                duplicates->append(current);
            // Creates an empty entry so that a file with no hit lines still appears as a key; hit
            // lines before any file line go under the empty key.
            files[current];
        } else {
            files[current].append(line);
        }
    }
    return files;
}

QList<DraftRecord> draftRecordsOf(const QStringList &resultLines)
{
    DraftSession drafts;
    drafts.addResultLines(resultLines);
    return drafts.latestRecords();
}
