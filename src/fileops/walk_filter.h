#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/pattern.h"

namespace sorvane::fileops {

// Which entries a walk leaves out beyond its fixed rules; hidden directories
// are walked only when asked for. An exclude glob follows the types text's
// rules ('*', '?', ASCII letters regardless of case) and leaves out what it
// matches with everything below it, as a .gitignore line does:
// - without a "/" (or with one only at its end) it is matched against each
//   name, at any depth ("vendor", "*.min.php");
// - with a "/" elsewhere it is matched against the path below the named tree,
//   names joined by "/" ("vendor/pkg", "/cache", "lib/*/tests"); a leading "/"
//   changes nothing, nor does a leading "./" ("./vendor" is "/vendor", the
//   tree's own), '*' and '?' never match a "/", and "**" as a whole part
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
    // Whether a walk would take the file at `path`, its path below a tree
    // (names joined by "/" or the platform's separator; "." and empty names
    // are passed over), by the name alone: the file's name answers to
    // `types`, it is not one of Sorvane's temporary files, no folder on the
    // way is hidden (unless `hidden`), and nothing on the way is excluded.
    // Nothing is looked up on disk.
    bool takesFileBelowTree(const base::PatternList& types, std::string_view path) const;
};

// Whether `path` (names joined by "/") answers to the glob `glob` (names
// joined by "/", "**" for any number of names), part by part.
bool matchesPathGlob(std::string_view glob, std::string_view path);

} // namespace sorvane::fileops
