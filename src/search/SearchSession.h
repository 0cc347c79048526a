#pragma once

#include "ContentDigest.h"

#include <QElapsedTimer>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

class QTimer;
class ThreadedRelay;
struct SearchOptions;

/// One search as the window runs it: the relay in a thread of its own, the
/// drain timer, and the figures the end of the search reports. The window
/// calls it from its slots and shows what it returns; it touches no widget.
class SearchSession : public QObject
{
    Q_OBJECT
public:
    /// Interval of the drain timer in milliseconds, unless set otherwise.
    static constexpr int defaultDrainInterval = 150;

    explicit SearchSession(QObject *parent = nullptr);
    /// Aborts a running search and waits for its threads to end.
    ~SearchSession() override;

    /// Starts a search of `folder` (and its subfolders with `subdir`) for the
    /// lines that match `expression` (regular expression, whole words,
    /// ignoring case) with the settings `options`, and the drain timer.
    void start(const QString &folder, bool subdir, const SearchOptions &options, const QString &expression);
    /// Sets the interval of the drain timer for the searches started from now on.
    void setDrainInterval(int milliseconds) { drainInterval = milliseconds; }
    /// True from `start` until `tearDown`.
    bool hasRelay() const { return relay != nullptr; }
    /// Asks the running search to stop; it then ends with `finished(true)`.
    void abort();
    /// Aborts a running search and waits until its threads have ended; the
    /// relay is gone afterwards and no `finished` follows.
    void abortAndWait();
    /// Stops the drain timer, stops the relay's thread and deletes the relay.
    void tearDown();

    /// Moves the oldest queued result lines, at most `maximum` (all with 0).
    QStringList takeLines(int maximum);
    /// Hands every queued result line to `take`, a slice at a time: the relay
    /// keeps its lines packed, and each slice is let go before the next.
    void takeAllLines(const std::function<void(const QStringList &)> &take);
    /// Moves every queued result line, in UTF-8, each ended by a line feed:
    /// for output that is written in UTF-8 anyway, without a string a line.
    QByteArray takeAllLinesUtf8();
    /// The file the search reads now.
    QString currentFile() const;
    /// Thread id → files handled, as the workers last reported.
    QMap<int, int> threadCounts() const;
    int resultFileCount() const;
    int hitLineCount() const;
    int searchedFileCount() const;
    /// The messages of the files that could not be searched, in arrival order.
    QStringList readErrors() const;
    /// The messages of the files and folders left out on purpose, in arrival order.
    QStringList walkWarnings() const;
    /// Every file listed, with hits or without, and what it held when it was searched.
    QVector<FileContent> listedFileContents() const;
    /// Milliseconds since the latest `start`.
    qint64 elapsed() const { return stopwatch.elapsed(); }

signals:
    /// Every drain interval while the search runs.
    void drainDue();
    /// Once per search, after its last result; true when it was aborted.
    void finished(bool aborted);

private:
    void relayFinished(bool aborted);

    std::unique_ptr<ThreadedRelay> relay;
    QTimer *drainTimer = nullptr;
    int drainInterval = defaultDrainInterval;
    QElapsedTimer stopwatch;
};

/// The path the search is given: "/" separators, a leading "~" as the home
/// folder, and one trailing "/".
QString normalizedSearchPath(const QString &typed);
