#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include "fileops/reader_choice.h"

namespace sorvane::fileops {

// The most threads a run may be given to read ahead (-j).
inline constexpr unsigned kMostJobs = 256;
// A run's thread count that lets the run choose its readers while it goes.
inline constexpr unsigned kJobsChosenByTheRun = 0;
// The thread count a run gets when the user names none: chosen by the run.
inline unsigned defaultJobs()
{
    return kJobsChosenByTheRun;
}
// The worker threads a run starts with for `jobs` reading threads: none for
// one, as the run's own thread does the reading then, and none at first
// when the run chooses.
inline unsigned workersFor(unsigned jobs)
{
    return jobs > 1 ? jobs : 0;
}
// The most worker threads a run may have for `jobs`: those it starts with,
// or, when the run chooses, the most it adds.
unsigned mostWorkersFor(unsigned jobs);
// For a pool that reads for `jobs`: the most workers it may choose, or 0
// when their number is pinned.
inline unsigned choiceFor(unsigned jobs)
{
    return jobs == kJobsChosenByTheRun ? mostWorkersFor(jobs) : 0;
}

// A few worker threads that run reading tasks ahead of the one thread that
// needs their results, which waits for each once, in any order. A task may
// submit more tasks.
// With no workers, a task runs on the waiting thread when it is waited for,
// so the run makes its system calls in the order it would without the pool.
// A task must only read: it runs at an unknown moment before its wait.
//
// With `mostWorkers` above 0 the pool chooses how many work, from `workers`
// up to `mostWorkers`, a stretch of waits at a time (see ReaderChoice).
class ReadAhead {
public:
    using Ticket = std::uint64_t;

    explicit ReadAhead(unsigned workers, unsigned mostWorkers = 0);
    // Drops the tasks no worker has started and waits for the running ones.
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // Whether tasks may run ahead of their wait: false only when they all
    // run on the waiting thread, whatever happens.
    bool mayRunAhead() const { return mostWorkers_ > 0; }
    // The workers taking tasks now (on the waiting thread only).
    unsigned workers() const { return active_; }

    Ticket submit(std::function<void()> task);
    // Returns when the task has run: on this thread when no worker has taken
    // it yet. Rethrows what the task threw. Each ticket is waited for once at
    // most, in any order; its slot goes with the wait (one never waited for
    // stays until the pool goes).
    void wait(Ticket ticket);

private:
    using Clock = std::chrono::steady_clock;
    enum class State { pending, running, done };
    struct Slot {
        std::function<void()> task;
        State state = State::pending;
        std::exception_ptr error;
    };

    void work(unsigned index);
    void run(Slot& slot, std::unique_lock<std::mutex>& lock);
    void startWorkers(unsigned count);
    void setActive(unsigned count);
    // What one wait saw, for the choice of workers.
    struct WaitSeen {
        Clock::duration took{};
        bool held = false; // its task was not done when it began
        unsigned othersUnfinished = 0;
        unsigned tasks = 0; // tasks looked at since the last wait, on any thread
        std::optional<unsigned> tasksThatWaited;
    };
    void pace(const WaitSeen& seen);
    void dropTakenFromQueue();

    const unsigned mostWorkers_;
    const bool chooses_; // whether the pool chooses its workers
    std::mutex mutex_;
    std::condition_variable taskAdded_;
    std::condition_variable taskDone_;
    // The tasks submitted and not waited for, by ticket: each goes with its
    // wait, so a task waited for late (the walk takes its folders depth
    // first, the readers submit them a level at a time) holds no others.
    std::unordered_map<Ticket, Slot> slots_;
    // The tickets in the order submitted, for the workers to take; one whose
    // task the waiting thread ran itself is dropped when met.
    std::deque<Ticket> queue_;
    Ticket next_ = 0;
    bool stopping_ = false;
    unsigned active_ = 0;  // workers with a lower index take tasks
    unsigned started_ = 0; // worker threads started (threads_ is the waiting thread's)
    std::vector<std::thread> threads_;

    unsigned unfinished_ = 0; // tasks submitted and not done
    // The tasks started, and of those looked at since the waiting thread
    // last took the count, how many blocked on the way (unknown once a
    // thread could not tell).
    std::uint64_t tasksStarted_ = 0;
    unsigned tasksLooked_ = 0;
    unsigned tasksThatWaited_ = 0;
    bool waitsKnown_ = true;

    // The choice of workers, kept by the waiting thread: the stretch of
    // waits so far, when it began and the program's processor time then.
    ReaderChoice choice_;
    Stretch stretch_;
    Clock::time_point stretchStart_ = Clock::now();
    double stretchCpu_ = 0; // in seconds
};

} // namespace sorvane::fileops
