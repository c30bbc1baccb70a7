#pragma once

// The name Sorvane gives its temporary files: the prefix and six characters
// (mkostemp's XXXXXX on POSIX, six random letters and digits on Windows).

#include <cstddef>
#include <string_view>

namespace sorvane::fsys {

inline constexpr std::string_view kTemporaryPrefix = ".sorvane-tmp-";
inline constexpr std::size_t kTemporarySuffixLength = 6;

// True for a name that Sorvane itself gives its temporary files.
inline bool isTemporaryName(std::string_view entryName)
{
    return entryName.size() == kTemporaryPrefix.size() + kTemporarySuffixLength &&
           entryName.substr(0, kTemporaryPrefix.size()) == kTemporaryPrefix;
}

} // namespace sorvane::fsys
