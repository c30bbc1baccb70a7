#pragma once

#include <utility>

namespace sorvane::base {

// Calls `onExit` when the scope ends, on every way out: the normal end, a
// return, an exception. `onExit` must not throw.
template <typename OnExit> class ScopeExit {
public:
    explicit ScopeExit(OnExit onExit) : onExit_(std::move(onExit)) {}
    ~ScopeExit() { onExit_(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    OnExit onExit_;
};

} // namespace sorvane::base
