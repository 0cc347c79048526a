#pragma once

#include "DraftRecord.h"
#include "SignalSpool.h"
#include "SiteFixture.h"

#include <QMap>
#include <QObject>
#include <QSignalSpy>
#include <QStringList>

class QThread;

/// Gives every setting its default value: no exclusions.
void useDefaultSearchSettings();

/// Writes `bytes` to `path`, creating the folders on the way.
void writeFile(const QString &path, const QByteArray &bytes);

/// The parameters of one search; the defaults are the window's.
struct SearchParams
{
    QStringList paths;
    QString mask = QStringLiteral("*.md");
    QString keyword = QStringLiteral("^categories:|^draft");
    int flg = 273;
    bool fnameflg = true;
    bool subdir = true;
    bool linecount = false;
};

/// One search driven the way the window drives it: a relay in a thread of its
/// own, `scan` invoked queued, `finished` received in this thread, and the
/// relay's thread stopped before the relay is deleted.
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

    SignalSpool *relay = nullptr;
    QStringList hitFiles;
    QSignalSpy finishedSpy;

signals:
    void finished(bool aborted);

private:
    QThread *relayThread = nullptr;
};

/// Runs one search to its end and returns every result line in queue order.
QStringList searchLines(const SearchParams &params, QStringList *errors = nullptr,
                        QStringList *warnings = nullptr);

/// The hit lines of each reported file, keyed by path; a file reported more
/// than once is listed in `duplicates`.
QMap<QString, QStringList> linesByFile(const QStringList &resultLines, QStringList *duplicates = nullptr);

/// The draft records the program reads from a search's result lines.
QList<DraftRecord> draftRecordsOf(const QStringList &resultLines);
