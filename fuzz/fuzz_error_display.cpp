// Checks the rule by which an error message is shown: unchanged, or with one
// "." appended exactly when the message is not empty and its last byte is
// above "." (0x2E), bytes of any value included.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "run/error_display.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string message(reinterpret_cast<const char*>(data), size);
    const std::string shown = sorvane::text::errorDisplayText(message);
    const bool wantsStop = size > 0 && data[size - 1] > 0x2E;
    if (shown != (wantsStop ? message + "." : message))
        std::abort();
    return 0;
}
