// Checks the glob matcher against a plain dynamic-programming matcher: both
// must agree on every pattern and name. The input is "pattern\0name"; the
// first part is also parsed as a ";"-separated pattern list.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/pattern.h"

namespace {

char fold(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// match[i][j]: the first i bytes of the pattern match the first j of the name.
bool referenceMatch(std::string_view pattern, std::string_view name)
{
    const std::size_t columns = name.size() + 1;
    std::vector<char> match((pattern.size() + 1) * columns, 0);
    const auto at = [&](std::size_t i, std::size_t j) -> char& { return match[i * columns + j]; };
    at(0, 0) = 1;
    for (std::size_t i = 1; i <= pattern.size(); ++i) {
        const char p = pattern[i - 1];
        for (std::size_t j = 0; j <= name.size(); ++j) {
            if (p == '*')
                at(i, j) = static_cast<char>(at(i - 1, j) || (j > 0 && at(i, j - 1)));
            else if (j > 0)
                at(i, j) = static_cast<char>(at(i - 1, j - 1) && (p == '?' || fold(p) == fold(name[j - 1])));
        }
    }
    return at(pattern.size(), name.size()) != 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 4096)
        return 0; // keeps the reference matcher's table small
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\0');
    if (split == std::string_view::npos)
        return 0;
    const std::string_view pattern = input.substr(0, split);
    const std::string_view name = input.substr(split + 1);

    if (sorvane::base::matchesPattern(pattern, name) != referenceMatch(pattern, name))
        std::abort();

    const sorvane::base::PatternList list(pattern);
    bool anyMatches = false;
    for (const std::string& item : list.items()) {
        if (item.empty() || item.find(';') != std::string::npos)
            std::abort(); // items are never blank and never hold the separator
        anyMatches = anyMatches || referenceMatch(item, name);
    }
    if (list.matches(name) != anyMatches)
        std::abort();
    return 0;
}
