#pragma once

#include <atomic>
#include <thread>

namespace sorvane::fsys::posix {

// A lock for a few instructions of work, taken by many threads at a high
// rate: a waiter spins a little instead of going to sleep, as a sleep and a
// wake-up cost far more than the work. One that has spun long (its holder
// lost its processor) lets others run between tries. Meets Lockable.
class SpinLock {
public:
    void lock()
    {
        unsigned spins = 0;
        while (taken_.exchange(true, std::memory_order_acquire)) {
            while (taken_.load(std::memory_order_relaxed)) {
                if (++spins > kSpinsBeforeYielding)
                    std::this_thread::yield();
            }
        }
    }
    void unlock() { taken_.store(false, std::memory_order_release); }

private:
    static constexpr unsigned kSpinsBeforeYielding = 100;
    std::atomic<bool> taken_{false};
};

} // namespace sorvane::fsys::posix
