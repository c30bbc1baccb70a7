#include "fileops/read_ahead.h"

#include <algorithm>

#include "fsys/allocator.h"
#include "fsys/interrupt.h"
#include "fsys/processor_time.h"

namespace sorvane::fileops {

namespace {

// The most workers a run adds on its own: reading mostly waits for the
// disk, so more threads than processors help while the tree is not in
// memory, and the run adds them only while they do.
constexpr unsigned kMostChosenWorkers = 16;

// A stretch of waits is judged when it holds at least this many waits and
// lasted at least this long: long enough that one slow folder or file does
// not decide.
constexpr unsigned kStretchWaits = 8;
constexpr std::chrono::milliseconds kStretchTime{20};
// The tasks hold the run back when the waiting thread spends at least this
// share of a stretch on them.
constexpr double kHeldBack = 0.25;
// A doubling pays when the tasks then come at least this much faster.
constexpr double kPays = 1.1;
// The reads wait on the disk while the program keeps less than this share
// of the processors its threads could use busy.
constexpr double kIdle = 0.5;
// After a doubling that did not pay, this many stretches pass before the
// next try: the tree's part on the disk may differ by then.
constexpr unsigned kRestStretches = 8;

} // namespace

unsigned mostWorkersFor(unsigned jobs)
{
    return jobs == kJobsChosenByTheRun ? kMostChosenWorkers : workersFor(jobs);
}

ReadAhead::ReadAhead(unsigned workers, unsigned mostWorkers)
    : mostWorkers_(mostWorkers > 0 ? std::max(workers, mostWorkers) : workers), chooses_(mostWorkers > 0)
{
    if (chooses_)
        stretchCpu_ = fsys::processorSeconds();
    // Set before the workers start, which read it under the lock.
    active_ = workers;
    startWorkers(workers);
}

ReadAhead::~ReadAhead()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    taskAdded_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
}

void ReadAhead::startWorkers(unsigned count)
{
    if (count <= threads_.size())
        return;
    if (threads_.empty())
        fsys::shareAllocatorPools();
    threads_.reserve(count);
    fsys::startThreadsWithoutInterrupts([this, count] {
        while (threads_.size() < count) {
            const auto index = static_cast<unsigned>(threads_.size());
            threads_.emplace_back([this, index] { work(index); });
        }
    });
    std::lock_guard<std::mutex> lock(mutex_);
    started_ = count;
}

void ReadAhead::setActive(unsigned count)
{
    startWorkers(count);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        active_ = count;
    }
    taskAdded_.notify_all();
}

ReadAhead::Ticket ReadAhead::submit(std::function<void()> task)
{
    Ticket ticket;
    unsigned active = 0;
    bool resting = false;
    {
        // Tasks submit too: what the workers are is read under the lock.
        std::lock_guard<std::mutex> lock(mutex_);
        ticket = next_++;
        slots_.emplace(ticket, Slot{std::move(task), State::pending, nullptr});
        queue_.push_back(ticket);
        active = active_;
        resting = started_ > active_;
    }
    // A worker resting above the active count would take a single wake-up
    // and sleep on: with any resting, all are woken.
    if (active > 0 && resting)
        taskAdded_.notify_all();
    else if (active > 0)
        taskAdded_.notify_one();
    return ticket;
}

void ReadAhead::run(Slot& slot, std::unique_lock<std::mutex>& lock)
{
    slot.state = State::running;
    std::function<void()> task = std::move(slot.task);
    lock.unlock();
    std::exception_ptr error;
    try {
        task();
    } catch (...) {
        error = std::current_exception();
    }
    task = nullptr;
    lock.lock();
    slot.error = error;
    slot.state = State::done;
}

void ReadAhead::work(unsigned index)
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        dropTakenFromQueue();
        if (stopping_)
            return;
        if (index >= active_ || queue_.empty()) {
            taskAdded_.wait(lock);
            continue;
        }
        // A slot stays where it is while others come and go: the map's
        // elements never move.
        Slot& slot = slots_.at(queue_.front());
        queue_.pop_front();
        run(slot, lock);
        taskDone_.notify_all();
    }
}

void ReadAhead::dropTakenFromQueue()
{
    for (; !queue_.empty(); queue_.pop_front()) {
        const auto found = slots_.find(queue_.front());
        if (found != slots_.end() && found->second.state == State::pending)
            return;
    }
}

void ReadAhead::wait(Ticket ticket)
{
    const Clock::time_point started = chooses_ ? Clock::now() : Clock::time_point();
    std::exception_ptr error;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        Slot& slot = slots_.at(ticket);
        if (slot.state == State::pending)
            run(slot, lock);
        taskDone_.wait(lock, [&slot] { return slot.state == State::done; });
        error = slot.error;
        slots_.erase(ticket);
        dropTakenFromQueue();
    }
    if (chooses_)
        pace(Clock::now() - started);
    if (error)
        std::rethrow_exception(error);
}

void ReadAhead::pace(Clock::duration waited)
{
    stretchWaited_ += waited;
    ++stretchWaits_;
    const Clock::time_point now = Clock::now();
    const Clock::duration took = now - stretchStart_;
    if (stretchWaits_ < kStretchWaits || took < kStretchTime)
        return;
    const double seconds = std::chrono::duration<double>(took).count();
    const double rate = stretchWaits_ / seconds;
    const double heldBack = std::chrono::duration<double>(stretchWaited_).count() / seconds;
    // The processors the whole program kept busy meanwhile: well under what
    // its threads could use means the reads wait on the disk, where more of
    // them in flight cost next to nothing; otherwise the threads share the
    // processors, and one more only pays when the tasks come faster.
    const double cpuNow = fsys::processorSeconds();
    const double busy = (cpuNow - stretchCpu_) / seconds;
    const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
    const bool waitingOnTheDisk = busy < kIdle * std::min(processors, active_ + 1);
    stretchStart_ = now;
    stretchCpu_ = cpuNow;
    stretchWaited_ = Clock::duration::zero();
    stretchWaits_ = 0;

    if (doubled_) {
        doubled_ = false;
        if (!waitingOnTheDisk && rate < rateBefore_ * kPays) {
            setActive(activeBefore_);
            restStretches_ = kRestStretches;
            return;
        }
    }
    if (restStretches_ > 0) {
        --restStretches_;
        return;
    }
    // From none, only reads that wait on the disk call for a worker: with
    // the tree in memory the run's own thread is the fastest reader.
    if (heldBack >= kHeldBack && active_ < mostWorkers_ && (active_ > 0 || waitingOnTheDisk)) {
        rateBefore_ = rate;
        activeBefore_ = active_;
        doubled_ = true;
        setActive(std::min(mostWorkers_, std::max(1u, 2 * active_)));
    }
}

} // namespace sorvane::fileops
