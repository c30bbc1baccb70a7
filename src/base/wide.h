#pragma once

// Names and texts on Windows. Sorvane holds every name as a byte string in
// UTF-8; the system holds UTF-16, in which a name may carry an unpaired
// surrogate. The conversion is therefore generalised UTF-8 (an unpaired
// surrogate becomes its own three-byte sequence), so that every name the
// system can hold comes back to exactly the same UTF-16 and stays reachable.

#include <cstddef>
#include <string>

namespace sorvane::base {

// UTF-16 to generalised UTF-8; lossless.
std::string narrow(const wchar_t* text, std::size_t length);
std::string narrow(const std::wstring& text);

// UTF-8 to UTF-16. A byte that is not part of a valid sequence becomes U+FFFD.
std::wstring widen(const std::string& text);

} // namespace sorvane::base
