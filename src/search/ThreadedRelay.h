#pragma once

class QThread;
class SignalSpool;
struct ScanRequest;
struct SearchOptions;

/// A search relay in a thread of its own, as every search runs one: the relay
/// moves into its thread at construction, its scan runs there, and the thread
/// stops before the relay is deleted, so that no relay slot runs while the
/// relay's destructor stops the core.
class ThreadedRelay
{
public:
    ThreadedRelay();
    /// Stops the relay's thread, then deletes the relay, which stops a search
    /// still running and waits for its threads.
    ~ThreadedRelay();

    ThreadedRelay(const ThreadedRelay &) = delete;
    ThreadedRelay &operator=(const ThreadedRelay &) = delete;

    /// The relay; its accessors may be called from any thread.
    SignalSpool *spool() const { return relay; }
    /// Starts the search `request` with `options` in the relay's thread.
    void scan(const ScanRequest &request, const SearchOptions &options);

private:
    QThread *thread;
    SignalSpool *relay;
};
