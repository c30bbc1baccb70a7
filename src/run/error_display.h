#pragma once

#include <string>

namespace sorvane::text {

// The text under which an error that ends a handler is shown: the message
// with "." appended when it is not empty and its last byte is above "."
// (0x2E), so "...\site" gets one and "...file." or "... )" do not.
std::string errorDisplayText(const std::string& message);

} // namespace sorvane::text
