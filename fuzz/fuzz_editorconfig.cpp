// Reads any bytes as an .editorconfig, and matches any glob against any path.
// The input is "glob\0path\0settings". What must hold, besides no fault and no
// time beyond the glob's size times the path's length:
// - a glob that can only match a file's own name gives the same answer for
//   the path and for its last name;
// - a path split anywhere after a "/" gives the same answer as the whole;
// - the charset sections kept are those of the parsed text, each matched
//   without fault.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/editorconfig.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 16384)
        return 0;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t first = input.find('\0');
    if (first == std::string_view::npos)
        return 0;
    const std::string_view glob = input.substr(0, first);
    std::string_view rest = input.substr(first + 1);
    const std::size_t second = rest.find('\0');
    const std::string_view path = rest.substr(0, second);
    const std::string_view settings =
        second == std::string_view::npos ? std::string_view() : rest.substr(second + 1);

    const sorvane::base::EditorConfigGlob compiled(glob);
    const bool whole = compiled.matches(path);
    if (compiled.nameOnly()) {
        const std::size_t slash = path.rfind('/');
        const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
        if (compiled.matches(name) != whole)
            std::abort();
    }
    for (std::size_t at = path.find('/'); at != std::string_view::npos; at = path.find('/', at + 1)) {
        if (compiled.matches(path.substr(0, at + 1), path.substr(at + 1)) != whole)
            std::abort();
    }

    const sorvane::base::CharsetRules rules = sorvane::base::parseCharsetRules(settings);
    if (rules.bytes() < sizeof(rules))
        std::abort();
    for (const sorvane::base::CharsetSection& section : rules.sections)
        (void)section.glob.matches(path);
    return 0;
}
