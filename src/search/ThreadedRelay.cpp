/*
 * Starts a thread, moves the relay into it, and hands each scan to that thread as a queued call;
 * the destructor ends the thread's event loop and joins it before deleting both.
 */
#include "ThreadedRelay.h"

#include "ScanRequest.h"
#include "SearchOptions.h"
#include "SignalSpool.h"

#include <QThread>

ThreadedRelay::ThreadedRelay()
    : thread(new QThread)
    , relay(new SignalSpool)
{
    thread->start(QThread::InheritPriority);
    relay->moveToThread(thread);
}

ThreadedRelay::~ThreadedRelay()
{
    thread->quit();
    thread->wait();
    delete thread;
    delete relay;
}

void ThreadedRelay::scan(const ScanRequest &request, const SearchOptions &options)
{
    QMetaObject::invokeMethod(
        relay,
        [spool = relay, request, options] {
            spool->scan(request.pathlist, request.mask, request.keyword1, request.keyword2, request.keyword3,
                        request.plusline, request.flg, request.fnameflg, request.subdir, request.linecount,
                        options);
        },
        Qt::QueuedConnection);
}
