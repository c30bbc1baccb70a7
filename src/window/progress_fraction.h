#pragma once

#include <cstddef>

namespace sorvane::window {

// The share of the tree's files processed so far, from 0 to 1 (0 while none were found).
inline double progressFraction(std::size_t done, std::size_t total)
{
    if (total == 0)
        return 0.0;
    if (done >= total)
        return 1.0;
    return static_cast<double>(done) / static_cast<double>(total);
}

} // namespace sorvane::window
