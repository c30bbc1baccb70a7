#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace sorvane::fileops {

// The most threads a run may be given to read ahead (-j).
inline constexpr unsigned kMostJobs = 256;
// The number of threads that read ahead of a run when the user chooses none.
unsigned defaultJobs();
// The worker threads for `jobs` reading threads: none for one, as the run's
// own thread does the reading then.
inline unsigned workersFor(unsigned jobs)
{
    return jobs > 1 ? jobs : 0;
}

// A few worker threads that run reading tasks ahead of the one thread that
// needs their results, which waits for them in the order it submitted them.
// With no workers, a task runs on the waiting thread when it is waited for,
// so the run makes its system calls in the order it would without the pool.
// A task must only read: it runs at an unknown moment before its wait.
class ReadAhead {
public:
    using Ticket = std::uint64_t;

    explicit ReadAhead(unsigned workers);
    // Drops the tasks no worker has started and waits for the running ones.
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    bool hasWorkers() const { return !threads_.empty(); }

    Ticket submit(std::function<void()> task);
    // Returns when the task has run: on this thread when no worker has taken
    // it yet. Rethrows what the task threw. Tickets are waited for in order.
    void wait(Ticket ticket);

private:
    enum class State { pending, running, done };
    struct Slot {
        std::function<void()> task;
        State state = State::pending;
        std::exception_ptr error;
    };

    void work();
    void run(Slot& slot, std::unique_lock<std::mutex>& lock);

    std::mutex mutex_;
    std::condition_variable taskAdded_;
    std::condition_variable taskDone_;
    std::deque<Slot> slots_; // slots_.front() has ticket base_
    Ticket base_ = 0;
    Ticket nextPending_ = 0; // no slot before it is pending
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

} // namespace sorvane::fileops
