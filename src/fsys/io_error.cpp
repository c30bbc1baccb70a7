#include "fsys/io_error.h"

#include <cstring>

namespace sorvane::fsys {

IoError::IoError(const std::string& operation, const std::string& path, int code)
    : std::runtime_error(operation + "(" + path + "): " + std::strerror(code)), code_(code)
{
}

} // namespace sorvane::fsys
