#pragma once

#include <chrono>

namespace sorvane::window {

// Paces the run's yields to the window: handling the window's pending input
// costs microseconds even when there is none, and a run yields once a file,
// so a window lets a yield through only when `interval` has passed since the
// last one it let through (the first always passes). Input then waits at most
// that long, well below what a user notices.
class YieldPacer {
public:
    using Clock = std::chrono::steady_clock;
    explicit YieldPacer(Clock::duration interval) : interval_(interval) {}

    bool due(Clock::time_point now = Clock::now())
    {
        if (passed_ && now - last_ < interval_)
            return false;
        passed_ = true;
        last_ = now;
        return true;
    }

private:
    Clock::duration interval_;
    Clock::time_point last_;
    bool passed_ = false;
};

} // namespace sorvane::window
