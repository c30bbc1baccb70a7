/*
 * Decides by name alone which folders and files a set of exclude globs leaves out. Each glob is
 * parsed again at every test, then goes one of two ways: against a single name, or part by part
 * against the path below the tree. The walk asks about one entry at a time, while the two tests
 * that take a whole path split it into names and apply the same matching on the way down. Nothing
 * is kept between calls.
 */
#include "fileops/walk_filter.h"

#include <cstddef>

#include "fsys/fsys.h"
#include "fsys/temporary_name.h"

namespace sorvane::fileops {

namespace {

bool isSeparator(char c)
{
    return c == base::kSeparator || c == '/';
}

// One exclude glob, taken apart: what is matched, whether against a path, and
// whether folders only.
struct Glob {
    std::string_view text;
    bool againstPath = false;
    bool foldersOnly = false;
};

// The result's text is a view into the given glob, so that string must outlive it. "build/"
// becomes the name glob "build" for folders only, and "/cache" the path glob "cache".
Glob parse(std::string_view glob)
{
    Glob parsed;
    // The ending "/" has to go before the search for "/" below, or "build/" would count as a path
    // glob and match only at the top of the tree.
    if (glob.size() > 1 && glob.back() == '/') {
        parsed.foldersOnly = true;
        glob.remove_suffix(1);
    }
    // "./vendor" is the vendor folder of the tree, as "/vendor" is: a path
    // that begins with "./" would otherwise match no path below the tree.
    bool fromTree = false;
    while (glob.size() > 2 && glob.compare(0, 2, "./") == 0) {
        glob.remove_prefix(2);
        fromTree = true;
    }
    parsed.againstPath = fromTree || glob.find('/') != std::string_view::npos;
    if (parsed.againstPath && glob.front() == '/')
        glob.remove_prefix(1);
    parsed.text = glob;
    return parsed;
}

// Gives one part more than there are slashes, so an empty text yields one empty part, and the
// parts view into `text`.
std::vector<std::string_view> parts(std::string_view text)
{
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = text.find('/', start);
        out.push_back(
            text.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        if (slash == std::string_view::npos)
            return out;
        start = slash + 1;
    }
}

// The guard keeps a glob such as "*" from matching the "." or ".." of a path like "./src".
bool matchesName(std::string_view glob, std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && base::matchesPattern(glob, name);
}

} // namespace

// The glob has to cover the whole path: "app/cache" does not match "app/cache/x", which is left
// out only because its folder is tested first.
bool matchesPathGlob(std::string_view glob, std::string_view path)
{
    const std::vector<std::string_view> globParts = parts(glob);
    const std::vector<std::string_view> pathParts = parts(path);
    // matched[j]: the glob parts so far can end just before path part j.
    std::vector<char> matched(pathParts.size() + 1, 0);
    matched[0] = 1;
    for (std::size_t g = 0; g < globParts.size(); ++g) {
        const std::string_view part = globParts[g];
        std::vector<char> next(pathParts.size() + 1, 0);
        for (std::size_t j = 0; j <= pathParts.size(); ++j) {
            if (!matched[j])
                continue;
            if (part == "**") {
                // Any number of names; at the end at least one ("a/**" is
                // what is inside a, not a itself).
                const std::size_t least = g + 1 == globParts.size() ? 1 : 0;
                for (std::size_t k = j + least; k <= pathParts.size(); ++k)
                    next[k] = 1;
                // The first j set is the smallest, and what it reaches includes all that a later
                // one could.
                break;
            }
            if (j < pathParts.size() && matchesName(part, pathParts[j]))
                next[j + 1] = 1;
        }
        matched.swap(next);
    }
    return matched[pathParts.size()] != 0;
}

bool WalkFilter::excludesEntry(std::string_view folder, std::string_view name, bool isFolder) const
{
    // With folder "lib" and name "tests" this becomes "lib/tests"; at the top of the tree it is
    // the name alone.
    std::string path; // built once, when a glob needs it
    for (const std::string& text : excludes) {
        const Glob glob = parse(text);
        if (glob.foldersOnly && !isFolder)
            continue;
        if (!glob.againstPath) {
            if (matchesName(glob.text, name))
                return true;
            continue;
        }
        if (path.empty()) {
            path.assign(folder);
            if (!path.empty())
                path += '/';
            path += name;
        }
        if (matchesPathGlob(glob.text, path))
            return true;
    }
    return false;
}

bool WalkFilter::hasPathGlobs() const
{
    for (const std::string& text : excludes) {
        if (parse(text).againstPath)
            return true;
    }
    return false;
}

// Path globs are passed over here, since the path need not start at the tree they are matched
// from.
bool WalkFilter::excludesPath(std::string_view path) const
{
    if (excludes.empty())
        return false;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = start;
        while (end < path.size() && !isSeparator(path[end]))
            ++end;
        const std::string_view name = path.substr(start, end - start);
        for (const std::string& text : excludes) {
            const Glob glob = parse(text);
            if (!glob.againstPath && matchesName(glob.text, name))
                return true;
        }
        start = end + 1;
    }
    return false;
}

bool WalkFilter::takesFileBelowTree(const base::PatternList& types, std::string_view path) const
{
    std::string folder; // the names so far, joined by "/", as the walk keeps them
    std::size_t start = 0;
    for (;;) {
        std::size_t end = start;
        while (end < path.size() && !isSeparator(path[end]))
            ++end;
        const std::string_view name = path.substr(start, end - start);
        // The last name is not tested for being hidden: `hidden` governs folders only.
        if (end == path.size())
            return types.matches(name) && !fsys::isTemporaryName(name) && !excludesEntry(folder, name, false);
        if (!name.empty() && name != ".") {
            if ((!hidden && name[0] == '.' && name != "..") || excludesEntry(folder, name, true))
                return false;
            if (!folder.empty())
                folder += '/';
            // Added only after the tests above, which need the path of the folder's parent.
            // Rejoining with "/" lets path globs match whichever separator the caller used.
            folder += name;
        }
        start = end + 1;
    }
}

} // namespace sorvane::fileops
