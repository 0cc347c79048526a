/*
 * Each run lowers its thread's priority, starts one more run on a free pool thread while repeat is
 * set, then emits start(); repeat is guarded by a mutex, as other threads set it.
 */
#include "ThreadPoolTask.h"

#include "Platform.h"

#include <QThreadPool>

ThreadPoolTask::ThreadPoolTask(QThreadPool *pool, bool repeat)
    : pool(pool)
    , repeat(repeat)
{
    setAutoDelete(false);
}

void ThreadPoolTask::setRepeat(bool value)
{
    QMutexLocker lock(&repeatMutex);
    repeat = value;
}

void ThreadPoolTask::spread()
{
    bool spreading;
    {
        QMutexLocker lock(&repeatMutex);
        spreading = repeat;
    }
    if (spreading)
        pool->tryStart(this);
}

void ThreadPoolTask::run()
{
    // Searches run below the desktop's priority instead of yielding often.
    platform::lowerCurrentThreadPriority();
    spread();
    emit start();
}
