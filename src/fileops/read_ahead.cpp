#include "fileops/read_ahead.h"

#include <algorithm>
#include <utility>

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

// One task in this many is looked at for whether it blocked: the look is a
// system call, dear beside a task on a tree in memory.
constexpr unsigned kTasksPerLook = 4;

// The pool whose worker the calling thread is, if any.
thread_local const ReadAhead* workerOf = nullptr;

} // namespace

unsigned mostWorkersFor(unsigned jobs)
{
    return jobs == kJobsChosenByTheRun ? kMostChosenWorkers : workersFor(jobs);
}

ReadAhead::ReadAhead(unsigned workers, unsigned mostWorkers)
    : mostWorkers_(mostWorkers > 0 ? std::max(workers, mostWorkers) : workers), chooses_(mostWorkers > 0),
      choice_(mostWorkers_, fsys::usableProcessors())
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
    bool onlyTask = false;
    {
        // Tasks submit too: what the workers are is read under the lock.
        std::lock_guard<std::mutex> lock(mutex_);
        ticket = next_++;
        slots_.emplace(ticket, Slot{std::move(task), State::pending, nullptr});
        queue_.push_back(ticket);
        ++unfinished_;
        active = active_;
        resting = started_ > active_;
        onlyTask = queue_.size() == 1;
    }
    // A worker that submits the only task waiting takes it itself next:
    // waking another would hand each step of a chain of folders over to
    // another thread. A worker resting above the active count would take a
    // single wake-up and sleep on: with any resting, all are woken.
    if (active == 0 || (onlyTask && workerOf == this))
        return ticket;
    if (resting)
        taskAdded_.notify_all();
    else
        taskAdded_.notify_one();
    return ticket;
}

void ReadAhead::run(Slot& slot, std::unique_lock<std::mutex>& lock)
{
    slot.state = State::running;
    std::function<void()> task = std::move(slot.task);
    const bool looked = chooses_ && tasksStarted_++ % kTasksPerLook == 0;
    lock.unlock();
    const std::optional<std::uint64_t> waitsBefore = looked ? fsys::threadWaits() : std::nullopt;
    std::exception_ptr error;
    try {
        task();
    } catch (...) {
        error = std::current_exception();
    }
    task = nullptr;
    const std::optional<std::uint64_t> waitsAfter = looked ? fsys::threadWaits() : std::nullopt;
    lock.lock();
    slot.error = error;
    slot.state = State::done;
    --unfinished_;
    if (!looked)
        return;
    ++tasksLooked_;
    if (waitsBefore && waitsAfter)
        tasksThatWaited_ += *waitsAfter > *waitsBefore ? 1 : 0;
    else
        waitsKnown_ = false;
}

void ReadAhead::work(unsigned index)
{
    workerOf = this;
    bool ranOne = false; // and so may have left itself a task it submitted
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        dropTakenFromQueue();
        if (stopping_)
            return;
        if (index >= active_ || queue_.empty()) {
            // This worker no longer takes tasks: one it left itself goes to
            // another.
            if (ranOne && !queue_.empty() && active_ > 0)
                taskAdded_.notify_all();
            ranOne = false;
            taskAdded_.wait(lock);
            continue;
        }
        // A slot stays where it is while others come and go: the map's
        // elements never move.
        Slot& slot = slots_.at(queue_.front());
        queue_.pop_front();
        run(slot, lock);
        ranOne = true;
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
    WaitSeen seen;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        Slot& slot = slots_.at(ticket);
        if (slot.state != State::done) {
            seen.held = true;
            seen.othersUnfinished = unfinished_ - 1;
        }
        if (slot.state == State::pending)
            run(slot, lock);
        taskDone_.wait(lock, [&slot] { return slot.state == State::done; });
        error = slot.error;
        slots_.erase(ticket);
        dropTakenFromQueue();
        seen.tasks = std::exchange(tasksLooked_, 0);
        if (waitsKnown_)
            seen.tasksThatWaited = std::exchange(tasksThatWaited_, 0);
    }
    if (chooses_) {
        seen.took = Clock::now() - started;
        pace(seen);
    }
    if (error)
        std::rethrow_exception(error);
}

void ReadAhead::pace(const WaitSeen& seen)
{
    stretch_.waitedSeconds += std::chrono::duration<double>(seen.took).count();
    ++stretch_.waits;
    stretch_.tasks += seen.tasks;
    if (stretch_.tasksThatWaited && seen.tasksThatWaited)
        *stretch_.tasksThatWaited += *seen.tasksThatWaited;
    else
        stretch_.tasksThatWaited.reset();
    stretch_.heldWaits += seen.held ? 1 : 0;
    stretch_.othersUnfinished += seen.othersUnfinished;
    const Clock::time_point now = Clock::now();
    const Clock::duration took = now - stretchStart_;
    if (stretch_.waits < kStretchWaits || took < kStretchTime)
        return;
    stretch_.seconds = std::chrono::duration<double>(took).count();
    const double cpuNow = fsys::processorSeconds();
    stretch_.busyProcessors = (cpuNow - stretchCpu_) / stretch_.seconds;
    const unsigned chosen = choice_.next(active_, stretch_);
    stretch_ = Stretch();
    stretchStart_ = now;
    stretchCpu_ = cpuNow;
    if (chosen != active_)
        setActive(chosen);
}

} // namespace sorvane::fileops
