#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace sorvane::testing {

// The lines of a report log's bytes, each without its CR LF; throws when the
// last line lacks CR LF (`name` says which log).
inline std::vector<std::string> splitReportLines(const std::string& bytes, const std::string& name)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(bytes.substr(start, end - start));
    if (start != bytes.size())
        throw std::runtime_error("the last line of " + name + " lacks CR LF");
    return lines;
}

} // namespace sorvane::testing
