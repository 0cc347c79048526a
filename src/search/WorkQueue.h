#pragma once

#include <QMutex>
#include <QQueue>
#include <QSemaphore>

#include <atomic>

/// A first-in first-out hand-over between pool threads: producers append under
/// the mutex and release one permit per entry; consumers wait for a permit
/// without holding the mutex, then take the first entry.
///
/// The queue also counts consumers that are in the middle of an entry, so that
/// a pause in the work (a walker still listing a large folder) is not taken for
/// its end, and it can be closed: consumers that wait or arrive afterwards leave.
template <typename Entry>
class WorkQueue
{
public:
    void append(const Entry &entry)
    {
        {
            QMutexLocker lock(&mutex);
            entries.enqueue(entry);
        }
        permits.release();
    }

    /// Waits for an entry and takes it. False when the queue was closed or the
    /// consumer was woken with nothing queued: the consumer then ends. After
    /// true the caller is busy until `finishEntry()`.
    bool take(Entry &entry)
    {
        if (closed.load())
            return false;
        permits.acquire();
        QMutexLocker lock(&mutex);
        if (closed.load() || entries.isEmpty())
            return false;
        entry = entries.dequeue();
        ++busy;
        return true;
    }

    /// The caller is done with the entry it took, including whatever it queued.
    void finishEntry()
    {
        QMutexLocker lock(&mutex);
        --busy;
    }

    /// Nothing queued and no consumer busy. Once the producers are all idle as
    /// well, this stays true.
    bool isIdle()
    {
        QMutexLocker lock(&mutex);
        return entries.isEmpty() && busy == 0;
    }

    /// Ends the consumers: those waiting are woken, later ones leave at once.
    void close(int waiters)
    {
        closed.store(true);
        permits.release(waiters);
    }

    bool isClosed() const { return closed.load(); }

    /// Wakes up to `waiters` consumers, which leave if the queue is closed.
    void wake(int waiters) { permits.release(waiters); }

    /// Empties and reopens the queue; only while no consumer runs.
    void reset()
    {
        QMutexLocker lock(&mutex);
        entries.clear();
        busy = 0;
        while (permits.tryAcquire())
            ;
        closed.store(false);
    }

private:
    QMutex mutex;
    QSemaphore permits;
    QQueue<Entry> entries;
    int busy = 0;
    std::atomic<bool> closed{false};
};
