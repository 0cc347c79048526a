#pragma once

#include <QMutex>
#include <QQueue>
#include <QWaitCondition>

/// A first-in first-out hand-over between pool threads: producers append,
/// consumers wait until there is an entry and take the first one.
///
/// The queue also counts consumers that are in the middle of an entry, so that
/// a pause in the work (a walker still listing a large folder) is not taken for
/// its end, and it can be closed: consumers that wait or arrive afterwards
/// leave. A condition variable rather than a semaphore carries the hand-over:
/// QSemaphore::release makes a system call even when nobody waits, once per
/// file on a search of thousands.
template <typename Entry>
class WorkQueue
{
public:
    void append(const Entry &entry)
    {
        QMutexLocker lock(&mutex);
        entries.enqueue(entry);
        if (waiting > 0)
            entryAdded.wakeOne();
    }

    /// Waits for an entry and takes it. False once the queue is closed: the
    /// consumer then ends. After true the caller is busy until `finishEntry()`.
    bool take(Entry &entry)
    {
        QMutexLocker lock(&mutex);
        while (!closed && entries.isEmpty()) {
            ++waiting;
            entryAdded.wait(&mutex);
            --waiting;
        }
        if (closed)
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
    void close()
    {
        QMutexLocker lock(&mutex);
        closed = true;
        entryAdded.wakeAll();
    }

    /// Empties and reopens the queue; only while no consumer runs.
    void reset()
    {
        QMutexLocker lock(&mutex);
        entries.clear();
        busy = 0;
        closed = false;
    }

private:
    QMutex mutex;
    QWaitCondition entryAdded;
    QQueue<Entry> entries;
    int waiting = 0;
    int busy = 0;
    bool closed = false;
};
