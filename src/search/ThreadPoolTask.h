#pragma once

#include <QMutex>
#include <QObject>
#include <QRunnable>

class QThreadPool;

/// A pool task that announces each run through `start()`; the receiver is
/// connected directly, so it works in the pool thread. A repeating task also
/// tries to take one more free pool thread whenever it starts, and so spreads
/// over every thread that is free.
///
/// The owner deletes the task once the pool is idle: Qt 5.15's pool deletes an
/// auto-deleting runnable when any one of its runs ends, while others may
/// still be running.
class ThreadPoolTask : public QObject, public QRunnable
{
    Q_OBJECT
public:
    ThreadPoolTask(QThreadPool *pool, bool repeat);

    void setRepeat(bool repeat);
    /// When repeating, runs this task once more on a free pool thread, if any;
    /// only to be called from inside one of its runs.
    void spread();
    void run() override;

signals:
    void start();

private:
    QThreadPool *pool;
    QMutex repeatMutex;
    bool repeat;
};
