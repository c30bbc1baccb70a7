#include "fileops/walk.h"

#include <algorithm>

#include "fsys/fsys.h"

namespace sorvane::fileops {

namespace {

const fsys::PatternList kEverything("*");
constexpr unsigned kDirectoryMask = fsys::kDirectory;
constexpr unsigned kFileMask =
    fsys::kReadOnly | fsys::kHidden | fsys::kSystem | fsys::kVolumeLabel | fsys::kArchive;

struct Walker {
    PathList& list;
    const YieldFn& yieldToWindow;
    const WalkFilter& filter;
    std::vector<fsys::FileId> ancestors; // the directories on the way down, `dir` included

    bool isAncestor(const fsys::FileId& id) const
    {
        return std::find(ancestors.begin(), ancestors.end(), id) != ancestors.end();
    }

    void walk(const std::string& dir)
    {
        PathList children;
        std::vector<fsys::FileId> childIds;
        yieldToWindow();
        // scanDir has closed the directory before any child is entered.
        const unsigned mask = filter.hidden ? kDirectoryMask | fsys::kHidden : kDirectoryMask;
        for (const fsys::DirEntry& entry : fsys::scanDir(dir, kEverything, mask)) {
            if (!(entry.attributes & fsys::kDirectory) || isAncestor(entry.id) ||
                filter.excludesName(entry.name))
                continue;
            std::string path = joinPath(dir, entry.name);
            list.push_back(path);
            children.push_back(std::move(path));
            childIds.push_back(entry.id);
        }
        for (std::size_t i = 0; i < children.size(); ++i) {
            ancestors.push_back(childIds[i]);
            walk(children[i]);
            ancestors.pop_back();
        }
    }
};

} // namespace

std::string joinPath(const std::string& dir, const std::string& name)
{
    std::string path;
    path.reserve(dir.size() + 1 + name.size());
    path += dir;
    path += fsys::kSeparator;
    path += name;
    return path;
}

void findSubDirs(const std::string& dir, PathList& list, const YieldFn& yieldToWindow,
                 const WalkFilter& filter)
{
    Walker walker{list, yieldToWindow, filter, {}};
    fsys::FileId rootId;
    if (fsys::dirIdentity(dir, rootId))
        walker.ancestors.push_back(rootId);
    walker.walk(dir);
}

void collectFiles(const PathList& dirs, PathList& files, const fsys::PatternList& patterns,
                  const StatusFn& setStatus, const WalkFilter& filter)
{
    for (std::size_t i = 0; i < dirs.size(); ++i) {
        for (const fsys::DirEntry& entry : fsys::scanDir(dirs[i], patterns, kFileMask)) {
            if (filter.excludesName(entry.name))
                continue;
            std::string path = joinPath(dirs[i], entry.name);
            setStatus(path);
            files.push_back(std::move(path));
        }
    }
}

} // namespace sorvane::fileops
