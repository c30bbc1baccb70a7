#pragma once

#include <atomic>
#include <cstddef>
#include <utility>

namespace sorvane::fileops {

// A share of a counter shared by threads, taken back from it when the holder
// lets go: on release, on being given another share, and when it goes. A
// share that moves leaves its source holding nothing, so it is taken back
// once, by whoever holds it last.
class HeldCount {
public:
    HeldCount() = default;
    // Holds `count` already added to `counter`.
    HeldCount(std::atomic<std::size_t>& counter, std::size_t count) : counter_(&counter), count_(count) {}
    HeldCount(HeldCount&& other) noexcept
        : counter_(std::exchange(other.counter_, nullptr)), count_(std::exchange(other.count_, 0))
    {
    }
    HeldCount& operator=(HeldCount&& other) noexcept
    {
        if (this != &other) {
            release();
            counter_ = std::exchange(other.counter_, nullptr);
            count_ = std::exchange(other.count_, 0);
        }
        return *this;
    }
    HeldCount(const HeldCount&) = delete;
    HeldCount& operator=(const HeldCount&) = delete;
    ~HeldCount() { release(); }

    // Takes the share back from the counter now; then it holds nothing.
    void release()
    {
        if (counter_)
            counter_->fetch_sub(count_, std::memory_order_relaxed);
        counter_ = nullptr;
        count_ = 0;
    }

private:
    std::atomic<std::size_t>* counter_ = nullptr;
    std::size_t count_ = 0;
};

} // namespace sorvane::fileops
