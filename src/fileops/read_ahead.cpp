#include "fileops/read_ahead.h"

#include <algorithm>

#include "fsys/interrupt.h"

namespace sorvane::fileops {

unsigned defaultJobs()
{
    // Most of a worker's time goes to waiting for the disk, so more threads
    // than processors help while the tree is not in memory.
    const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
    return std::min(16u, std::max(4u, 2 * processors));
}

ReadAhead::ReadAhead(unsigned workers)
{
    threads_.reserve(workers);
    fsys::startThreadsWithoutInterrupts([this, workers] {
        for (unsigned i = 0; i < workers; ++i)
            threads_.emplace_back([this] { work(); });
    });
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

ReadAhead::Ticket ReadAhead::submit(std::function<void()> task)
{
    Ticket ticket;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        slots_.push_back(Slot{std::move(task), State::pending, nullptr});
        ticket = base_ + slots_.size() - 1;
    }
    if (!threads_.empty())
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

void ReadAhead::work()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        while (nextPending_ - base_ < slots_.size() && slots_[nextPending_ - base_].state != State::pending)
            ++nextPending_;
        if (stopping_)
            return;
        if (nextPending_ - base_ >= slots_.size()) {
            taskAdded_.wait(lock);
            continue;
        }
        Slot& slot = slots_[nextPending_ - base_];
        ++nextPending_;
        run(slot, lock);
        taskDone_.notify_all();
    }
}

void ReadAhead::wait(Ticket ticket)
{
    std::unique_lock<std::mutex> lock(mutex_);
    Slot& slot = slots_.at(ticket - base_);
    if (slot.state == State::pending)
        run(slot, lock);
    taskDone_.wait(lock, [&slot] { return slot.state == State::done; });
    const std::exception_ptr error = slot.error;
    // Every slot up to this one has been waited for: drop them.
    while (base_ <= ticket && slots_.front().state == State::done) {
        slots_.pop_front();
        ++base_;
    }
    nextPending_ = std::max(nextPending_, base_);
    if (error)
        std::rethrow_exception(error);
}

} // namespace sorvane::fileops
