#pragma once

#include <QMutex>
#include <QWaitCondition>

#include <deque>
#include <vector>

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
    void append(Entry entry)
    {
        QMutexLocker lock(&mutex);
        entries.push_back(std::move(entry));
        if (waiting > 0)
            entryAdded.wakeOne();
    }

    /// Appends every entry of `batch` at once and empties it.
    void appendAll(std::vector<Entry> &batch)
    {
        if (batch.empty())
            return;
        QMutexLocker lock(&mutex);
        for (Entry &entry : batch)
            entries.push_back(std::move(entry));
        batch.clear();
        if (waiting > 0)
            entryAdded.wakeAll();
    }

    /// Waits for an entry and takes it. False once the queue is closed: the
    /// consumer then ends. After true the caller is busy until `finishEntry()`.
    bool take(Entry &entry)
    {
        QMutexLocker lock(&mutex);
        if (!waitForEntries())
            return false;
        entry = popFront();
        ++busy;
        return true;
    }

    /// Like `take`, but takes up to `maximum` entries into `batch` (emptied
    /// first): no more than half of those queued, so that other consumers
    /// get their share. One `finishEntry()` ends the whole batch.
    bool takeSome(std::vector<Entry> &batch, int maximum)
    {
        batch.clear();
        QMutexLocker lock(&mutex);
        if (!waitForEntries())
            return false;
        const int count = qBound(1, int(entries.size() / 2), maximum);
        for (int i = 0; i < count; ++i)
            batch.push_back(popFront());
        ++busy;
        return true;
    }

    /// Takes the first entry, but only when no consumer is busy or waiting,
    /// that is when nobody else would ever take it. After true the caller is
    /// busy until `finishEntry()`.
    bool takeUnattended(Entry &entry)
    {
        QMutexLocker lock(&mutex);
        if (closed || entries.empty() || busy > 0 || waiting > 0)
            return false;
        entry = popFront();
        ++busy;
        return true;
    }

    /// The caller is done with the entry it took, including whatever it queued.
    void finishEntry()
    {
        QMutexLocker lock(&mutex);
        --busy;
        if (idleNow())
            becameIdle.wakeAll();
    }

    /// Nothing queued and no consumer busy. Once the producers are all idle as
    /// well, this stays true.
    bool isIdle()
    {
        QMutexLocker lock(&mutex);
        return idleNow();
    }

    /// Waits until the queue is idle, closed, or `milliseconds` have passed;
    /// returns `isIdle()`. Whoever waits for the end of the work learns it as
    /// the last consumer finishes, not at its next look.
    bool waitUntilIdle(unsigned long milliseconds)
    {
        QMutexLocker lock(&mutex);
        if (!idleNow() && !closed)
            becameIdle.wait(&mutex, milliseconds);
        return idleNow();
    }

    /// Ends the consumers: those waiting are woken, later ones leave at once.
    void close()
    {
        QMutexLocker lock(&mutex);
        closed = true;
        entryAdded.wakeAll();
        becameIdle.wakeAll();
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
    // With the lock held: waits until there is an entry; false once closed.
    bool waitForEntries()
    {
        while (!closed && entries.empty()) {
            ++waiting;
            entryAdded.wait(&mutex);
            --waiting;
        }
        return !closed;
    }

    // With the lock held.
    bool idleNow() const { return entries.empty() && busy == 0; }

    // With the lock held: removes the first entry and returns it.
    Entry popFront()
    {
        Entry entry = std::move(entries.front());
        entries.pop_front();
        return entry;
    }

    QMutex mutex;
    QWaitCondition entryAdded;
    QWaitCondition becameIdle;
    std::deque<Entry> entries;
    int waiting = 0;
    int busy = 0;
    bool closed = false;
};
