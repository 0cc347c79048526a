#pragma once

#include "DraftRecord.h"
#include "ScanRequest.h"
#include "SearchOptions.h"
#include "SignalSpool.h"
#include "SiteFixture.h"

#include <QMap>
#include <QObject>
#include <QSignalSpy>
#include <QStringList>

#include <memory>

class ThreadedRelay;

/// Writes `bytes` to `path`, creating the folders on the way.
void writeFile(const QString &path, const QByteArray &bytes);

/// One search as a test asks for it: by default the window's search with the
/// settings of a program without a settings file (no exclusions).
struct SearchParams
{
    ScanRequest request;
    SearchOptions options;
};

/// One search driven the way the window drives it, by the window's own
/// ThreadedRelay: `finished` is received in this thread. The relay exists from
/// construction, so that a test can connect to it or abort before the start.
class SearchRun : public QObject
{
    Q_OBJECT
public:
    SearchRun();
    ~SearchRun() override;

    void start(const SearchParams &params);
    /// Waits for the relay's `finished`; false on time-out.
    bool waitFinished();
    /// Stops the relay's thread and deletes the relay, as the window does.
    void tearDown();

    /// The relay, until `tearDown`.
    SignalSpool *relay = nullptr;
    QSignalSpy finishedSpy;

signals:
    void finished(bool aborted);

private:
    std::unique_ptr<ThreadedRelay> threaded;
};

/// Runs one search to its end and returns every result line in queue order.
QStringList searchLines(const SearchParams &params, QStringList *errors = nullptr,
                        QStringList *warnings = nullptr);

/// The hit lines of each reported file, keyed by path; a file reported more
/// than once is listed in `duplicates`.
QMap<QString, QStringList> linesByFile(const QStringList &resultLines, QStringList *duplicates = nullptr);

/// The draft records the program reads from a search's result lines.
QList<DraftRecord> draftRecordsOf(const QStringList &resultLines);
