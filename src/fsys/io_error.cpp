#include "fsys/io_error.h"

#include <cstring>

namespace sorvane::fsys {

IoError::IoError(const std::string& operation, const std::string& path, int code)
#ifdef _WIN32
    : std::runtime_error(operation + "(" + path + "): system error " + std::to_string(code)), code_(code)
#else
    : std::runtime_error(operation + "(" + path + "): " + std::strerror(code)), code_(code)
#endif
{
}

} // namespace sorvane::fsys
