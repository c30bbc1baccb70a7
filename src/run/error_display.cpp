#include "run/error_display.h"

namespace sorvane::text {

std::string errorDisplayText(const std::string& message)
{
    if (!message.empty() && static_cast<unsigned char>(message.back()) > 0x2E)
        return message + ".";
    return message;
}

} // namespace sorvane::text
