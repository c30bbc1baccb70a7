#include "fileops/walk.h"

#include <set>

namespace sorvane::fileops {

namespace {

const fsys::PatternList kEverything("*");
constexpr unsigned kDirectoryMask = fsys::kDirectory | fsys::kRefusedLink;
constexpr unsigned kFileMask =
    fsys::kReadOnly | fsys::kHidden | fsys::kSystem | fsys::kVolumeLabel | fsys::kArchive;

struct Walker {
    const fsys::FileServices& services;
    FolderList& list;
    const YieldFn& yieldToWindow;
    const StatusFn& linkPassedOver;
    const WalkFilter& filter;
    std::set<fsys::FileId> walked; // every folder listed so far, the root included

    void walk(const fsys::FolderPtr& dir)
    {
        FolderList children;
        yieldToWindow();
        const unsigned mask = filter.hidden ? kDirectoryMask | fsys::kHidden : kDirectoryMask;
        for (const fsys::DirEntry& entry : services.scan(*dir, kEverything, mask)) {
            if (filter.excludesName(entry.name))
                continue;
            if (entry.attributes & fsys::kRefusedLink) {
                if (linkPassedOver)
                    linkPassedOver(joinPath(dir->path(), entry.name));
                continue;
            }
            if (!(entry.attributes & fsys::kDirectory))
                continue;
            fsys::FolderPtr child = services.openSubfolder(dir, entry.name);
            if (!child || !walked.insert(child->id()).second)
                continue;
            list.push_back(child);
            children.push_back(std::move(child));
        }
        for (const fsys::FolderPtr& child : children)
            walk(child);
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

void findSubDirs(const fsys::FileServices& services, const fsys::FolderPtr& root, FolderList& list,
                 const YieldFn& yieldToWindow, const StatusFn& linkPassedOver, const WalkFilter& filter)
{
    const fsys::FolderPtr start = root; // `root` may be an element of `list`
    Walker walker{services, list, yieldToWindow, linkPassedOver, filter, {start->id()}};
    walker.walk(start);
}

void collectFiles(const fsys::FileServices& services, const FolderList& dirs, FileList& files,
                  const fsys::PatternList& patterns, const StatusFn& setStatus, const WalkFilter& filter)
{
    for (const fsys::FolderPtr& dir : dirs) {
        for (const fsys::DirEntry& entry : services.scan(*dir, patterns, kFileMask)) {
            if (filter.excludesName(entry.name))
                continue;
            fsys::FileRef file{dir, entry.name, joinPath(dir->path(), entry.name), false};
            setStatus(file.path);
            files.push_back(std::move(file));
        }
    }
}

} // namespace sorvane::fileops
