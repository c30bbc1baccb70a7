#include "run/tree_lists.h"

#include "fsys/pattern.h"

namespace sorvane::run {

TreeLists collectTree(RunWindow& window, const fsys::FolderPtr& root, const fileops::WalkFilter& filter)
{
    const fsys::FileServices& services = window.fileServices();
    TreeLists lists;
    lists.dirs.push_back(root);
    fileops::findSubDirs(
        services, root, lists.dirs, [&window] { window.yieldToWindow(); },
        [&window](const std::string& path) { window.linkPassedOver(path); }, filter);
    fileops::collectFiles(
        services, lists.dirs, lists.files, fsys::PatternList(window.typesText()),
        [&window](const std::string& path) { window.fileFound(path); }, filter);
    return lists;
}

} // namespace sorvane::run
