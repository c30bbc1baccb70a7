#pragma once

#include <functional>
#include <string>

namespace sorvane::fileops {

// Lets the window handle its pending input; returns without waiting.
using YieldFn = std::function<void()>;
// Shows a text in the status line.
using StatusFn = std::function<void(const std::string&)>;

} // namespace sorvane::fileops
