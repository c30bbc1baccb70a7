#include "fsys/io_error.h"

#ifdef _WIN32
#include "base/win32_api.h"
#include "fsys/win32/path.h"
#else
#include <cstring>
#include <locale.h>
#endif

namespace sorvane::fsys {

IoError::IoError(const std::string& operation, const std::string& path, int code)
    : std::runtime_error(operation + "(" + path + "): " + systemMessage(code)), code_(code), path_(path)
{
}

#ifdef _WIN32

std::string systemMessage(int code)
{
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string message = length > 0 ? win32::narrow(buffer, length) : std::string();
    ::LocalFree(buffer);
    // The system's texts end with a line break, which would split a line.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
        message.pop_back();
    if (message.empty())
        message = "system error " + std::to_string(code);
    return message;
}

#else

namespace {

// The messages of the user's language (LC_MESSAGES from the environment),
// always produced in UTF-8 (LC_CTYPE of C.UTF-8), whatever the program's own
// locale is: the texts around them are UTF-8. Falls back to the C library's
// untranslated texts when the user's locale is not installed.
locale_t messageLocale()
{
    static const locale_t locale = [] {
        locale_t base = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
        if (base == static_cast<locale_t>(0))
            return static_cast<locale_t>(0);
        locale_t withMessages = ::newlocale(LC_MESSAGES_MASK, "", base);
        return withMessages != static_cast<locale_t>(0) ? withMessages : base;
    }();
    return locale;
}

} // namespace

std::string systemMessage(int code)
{
    const locale_t locale = messageLocale();
    const char* message =
        locale != static_cast<locale_t>(0) ? ::strerror_l(code, locale) : std::strerror(code);
    return message && *message ? std::string(message) : "error " + std::to_string(code);
}

#endif

} // namespace sorvane::fsys
