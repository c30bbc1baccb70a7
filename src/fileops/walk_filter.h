#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sorvane::fileops {

// Which entries a walk leaves out beyond its fixed rules; hidden directories
// are walked only when asked for. An exclude glob follows the types text's
// rules ('*', '?', ASCII letters regardless of case) and leaves out what it
// matches with everything below it, as a .gitignore line does:
// - without a "/" (or with one only at its end) it is matched against each
//   name, at any depth ("vendor", "*.min.php");
// - with a "/" elsewhere it is matched against the path below the named tree,
//   names joined by "/" ("vendor/pkg", "/cache", "lib/*/tests"); a leading "/"
//   changes nothing, '*' and '?' never match a "/", and "**" as a whole part
//   matches any number of folders ("**/tests", "app/**/cache");
// - a "/" at its end matches folders only ("build/").
struct WalkFilter {
    bool hidden = false;
    std::vector<std::string> excludes;

    // Whether the entry `name` of the folder `folder` (its path below the
    // named tree, names joined by "/", empty for the tree itself) is left out.
    bool excludesEntry(std::string_view folder, std::string_view name, bool isFolder) const;
    // Whether some glob is matched against paths (the walk then keeps track
    // of where it is).
    bool hasPathGlobs() const;
    // Whether a path named by the user lies in an excluded directory or is an
    // excluded file: any of its components answers to a glob matched against
    // names. "." and ".." are never matched.
    bool excludesPath(std::string_view path) const;
};

// Whether `path` (names joined by "/") answers to the glob `glob` (names
// joined by "/", "**" for any number of names), part by part.
bool matchesPathGlob(std::string_view glob, std::string_view path);

} // namespace sorvane::fileops
