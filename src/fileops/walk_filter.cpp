#include "fileops/walk_filter.h"

#include "fsys/fsys.h"
#include "base/pattern.h"

namespace sorvane::fileops {

namespace {

bool isSeparator(char c)
{
    return c == base::kSeparator || c == '/';
}

} // namespace

bool WalkFilter::excludesName(std::string_view name) const
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (const std::string& glob : excludes) {
        if (base::matchesPattern(glob, name))
            return true;
    }
    return false;
}

bool WalkFilter::excludesPath(std::string_view path) const
{
    if (excludes.empty())
        return false;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = start;
        while (end < path.size() && !isSeparator(path[end]))
            ++end;
        if (excludesName(path.substr(start, end - start)))
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace sorvane::fileops
