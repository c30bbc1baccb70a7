#pragma once

// Path-based shortcuts over the file services, for tests that name files and
// folders by their paths.

#include <string>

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

// The root and every folder below it, in the walk's order.
inline fileops::PathList walkPaths(const std::string& root)
{
    fileops::FolderList folders{testServices().openNamedFolder(root)};
    if (!folders.front())
        return {};
    fileops::findSubDirs(testServices(), folders.front(), folders, [] {});
    fileops::PathList paths;
    for (const auto& folder : folders)
        paths.push_back(folder->path());
    return paths;
}

// The files of the named folders that answer to `types`; a folder that
// cannot be opened adds nothing.
inline fileops::PathList collectPaths(const fileops::PathList& dirs, const std::string& types = "*.php")
{
    fileops::FolderList folders;
    for (const std::string& dir : dirs) {
        if (auto folder = testServices().openNamedFolder(dir))
            folders.push_back(folder);
    }
    fileops::FileList files;
    fileops::collectFiles(testServices(), folders, files, base::PatternList(types),
                          [](const std::string&) {});
    fileops::PathList paths;
    for (const auto& file : files)
        paths.push_back(file.path);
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
