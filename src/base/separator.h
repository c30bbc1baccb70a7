#pragma once

namespace sorvane::base {

// The separator placed between a directory path and an entry name.
#ifdef _WIN32
inline constexpr char kSeparator = '\\';
#else
inline constexpr char kSeparator = '/';
#endif

} // namespace sorvane::base
