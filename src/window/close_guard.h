#pragma once

#include "base/scope_exit.h"

namespace sorvane::window {

// Keeps a window open while its run goes on: a close asked for during the
// run is held back and takes effect once the run has ended, on every way
// out of it. Both windows close this way.
class CloseGuard {
public:
    // Whether a close asked for now may go ahead; during a run it is held
    // back instead.
    bool mayClose()
    {
        if (running_)
            held_ = true;
        return !running_;
    }

    // Runs `run`; when a close was held back meanwhile, `close` is called
    // once `run` has ended (also when it throws, before the exception goes on).
    template <typename Run, typename Close> void guard(Run&& run, Close&& close)
    {
        running_ = true;
        const base::ScopeExit ended([this, &close] {
            running_ = false;
            if (held_) {
                held_ = false;
                close();
            }
        });
        run();
    }

private:
    bool running_ = false;
    bool held_ = false;
};

} // namespace sorvane::window
