#pragma once

// Path-based shortcuts over the file services, for tests that name files and
// folders by their paths.

#include <string>

#include "base/pattern.h"
#include "fileops/remove_bom.h"
#include "fileops/walk.h"
#include "fsys/file_services.h"

namespace sorvane::testing {

// One set of file services for a test program.
inline const fsys::FileServices& testServices()
{
    static const std::unique_ptr<fsys::FileServices> services = fsys::makeFileServices();
    return *services;
}

// A tree as the run walks it (walkTree on the run's own thread): its folders,
// the root first, in the walk's order, and its files that answer to the
// types, folder by folder in that order.
struct WalkedPaths {
    fileops::PathList dirs;
    fileops::PathList files;
};

// Walks the tree below `root` through `services`; a root that cannot be
// opened gives nothing. Each link the walk passes over is appended to
// `passedOver` when given.
inline WalkedPaths walkPaths(const std::string& root, const std::string& types = "*.php",
                             const fsys::FileServices& services = testServices(),
                             fileops::PathList* passedOver = nullptr)
{
    const fsys::FolderPtr folder = services.openNamedFolder(root).folder;
    if (!folder)
        return {};
    const fileops::Tree tree = fileops::walkTree(
        services, folder, base::PatternList(types), 1, [] {},
        [passedOver](const std::string& path, fileops::PassedOver) {
            if (passedOver)
                passedOver->push_back(path);
        });
    WalkedPaths paths;
    for (const fsys::FolderPtr& dir : tree.dirs())
        paths.dirs.push_back(dir->path());
    for (std::size_t i = 0; i < tree.files.size(); ++i)
        paths.files.push_back(tree.files.path(i));
    return paths;
}

// removeBom for the file the user names by `path`.
inline bool removeBomAt(const std::string& path, bool makeBackup, const std::string& extension,
                        const fileops::YieldFn& yield)
{
    return fileops::removeBom(testServices(), testServices().openNamedFile(path), makeBackup, extension,
                              yield);
}

} // namespace sorvane::testing
