#pragma once

/// SIGINT, SIGTERM and SIGHUP, caught while an object of this class lives
/// and only recorded: the command stops at a point of its own, between two
/// posts or before a file is written, ends what it began through its normal
/// end (the batch's journal, the lock, the temporaries), tells how far it
/// came, and exits with the status a shell gives a process the signal ended
/// (128 + its number). A signal the process was started with ignored (nohup)
/// stays ignored. One object at a time.
class StopSignals
{
public:
    /// Whether a system call the signal arrives in is taken up again
    /// (a rewrite's reads and writes) or returns at once (an open that waits
    /// for a FIFO's reader, which would otherwise wait on).
    enum class Calls { Restarted, Interrupted };

    explicit StopSignals(Calls calls);
    /// Puts back what the signals did before.
    ~StopSignals();
    StopSignals(const StopSignals &) = delete;
    StopSignals &operator=(const StopSignals &) = delete;

    /// The first signal caught, 0 while none has been.
    static int received();
    /// The exit status of a command stopped by the signal received().
    static int exitStatus() { return 128 + received(); }
};
