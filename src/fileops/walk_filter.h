#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sorvane::fileops {

// Which entries a walk leaves out beyond its fixed rules. A directory or file
// whose name answers to one of the exclude globs is skipped with everything
// below it; hidden directories are walked only when asked for. The globs follow
// the types text's rules ('*', '?', ASCII letters regardless of case) and are
// matched against one name, never against a path.
struct WalkFilter {
    bool hidden = false;
    std::vector<std::string> excludes;

    bool excludesName(std::string_view name) const;
    // Whether a path named by the user lies in an excluded directory or is an
    // excluded file: any of its components answers to an exclude glob. "." and
    // ".." are never matched.
    bool excludesPath(std::string_view path) const;
};

} // namespace sorvane::fileops
