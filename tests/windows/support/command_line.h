#pragma once

// A command line for CreateProcessW that the program's CommandLineToArgvW
// splits back into the arguments given.

#include <string>
#include <vector>

#include "base/wide.h"

namespace sorvane::testing {

// One argument quoted so that CommandLineToArgvW gives it back.
inline std::wstring quotedArgument(const std::wstring& arg)
{
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos)
        return arg;
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    out += L'"';
    return out;
}

// `argv` (UTF-8) as one command line, argv[0] first.
inline std::wstring commandLineOf(const std::vector<std::string>& argv)
{
    std::wstring line;
    for (const std::string& arg : argv)
        line += (line.empty() ? L"" : L" ") + quotedArgument(base::widen(arg));
    return line;
}

} // namespace sorvane::testing
