#include "run/tree_lists.h"

#include "fsys/pattern.h"

namespace sorvane::run {

TreeLists collectTree(RunWindow& window, const fsys::FolderPtr& root)
{
    const fsys::FileServices& services = window.fileServices();
    TreeLists lists;
    lists.dirs.push_back(root);
    fileops::findSubDirs(
        services, root, lists.dirs, [&window] { window.yieldToWindow(); },
        [&window](const std::string& path) { window.linkPassedOver(path); });
    fileops::collectFiles(services, lists.dirs, lists.files, fsys::PatternList(window.typesText()),
                          [&window](const std::string& path) { window.fileFound(path); });
    return lists;
}

} // namespace sorvane::run
