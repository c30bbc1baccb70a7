#pragma once

#include <string>
#include <string_view>

namespace sorvane::text {

// Encodes UTF-8 text in Windows-1251. A character that the code page lacks,
// and a byte that is not valid UTF-8, become "?".
std::string toCp1251(std::string_view utf8);

// The bytes as valid UTF-8 for display: each invalid sequence becomes U+FFFD.
// Paths are always used with their original bytes; this is for showing only.
std::string toDisplayable(std::string_view bytes);

} // namespace sorvane::text
