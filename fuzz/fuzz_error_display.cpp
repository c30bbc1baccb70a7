// Checks the rule by which an error message is shown against known answers and
// against a second formulation of it: one "." is appended unless the message
// is empty or ends with a control character, a blank or one of !"#$%&'()*+,-.
// (the bytes up to "."); any other last byte, 0x80 and above included, gets it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "text/texts.h"

namespace {

using sorvane::text::errorDisplayText;

struct Known {
    std::string message;
    std::string shown;
};

const Known kKnown[] = {
    {"", ""},
    {"Ошибка при обработке каталога: D:\\site", "Ошибка при обработке каталога: D:\\site."},
    {"Ошибка при обработке файла: a.php.", "Ошибка при обработке файла: a.php."},
    {"... )", "... )"},
    {"a-", "a-"},
    {"a/", "a/."},
    {"a ", "a "},
    {std::string("a\0", 2), std::string("a\0", 2)},
    {"a\x7F", "a\x7F."},
    {"\xD0\xB0", "\xD0\xB0."}, // a Cyrillic letter's last byte
    {"9", "9."},
};

bool endsWithoutStop(const std::string& message)
{
    if (message.empty())
        return true;
    const char last = message.back();
    const unsigned char byte = static_cast<unsigned char>(last);
    if (byte < 0x20)
        return true;
    for (const char c : std::string(" !\"#$%&'()*+,-."))
        if (last == c)
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool knownAnswersHold = [] {
        for (const Known& k : kKnown)
            if (errorDisplayText(k.message) != k.shown)
                return false;
        return true;
    }();
    if (!knownAnswersHold)
        std::abort();

    const std::string message(reinterpret_cast<const char*>(data), size);
    const std::string expected = endsWithoutStop(message) ? message : message + ".";
    if (errorDisplayText(message) != expected)
        std::abort();
    return 0;
}
