#pragma once

#include <cstddef>
#include <string_view>

namespace sorvane::base {

// Decodes one generalised UTF-8 sequence at `pos`: returns its length and sets
// `codePoint`, or returns 0 when the bytes there do not form a shortest-form
// sequence of a code point up to U+10FFFF. A surrogate (U+D800 to U+DFFF) is
// decoded like any other code point, as Windows names may carry one unpaired;
// text that must be strictly valid UTF-8 refuses it itself.
std::size_t decodeUtf8(std::string_view bytes, std::size_t pos, char32_t& codePoint);

inline bool isSurrogate(char32_t codePoint)
{
    return codePoint >= 0xD800 && codePoint <= 0xDFFF;
}

} // namespace sorvane::base
