#include "run/tree_lists.h"

#include "fsys/pattern.h"

namespace sorvane::run {

TreeLists collectTree(RunWindow& window, const std::string& root, const fileops::WalkFilter& filter)
{
    TreeLists lists;
    lists.dirs.push_back(root);
    fileops::findSubDirs(
        root, lists.dirs, [&window] { window.yieldToWindow(); }, filter);
    fileops::collectFiles(
        lists.dirs, lists.files, fsys::PatternList(window.typesText()),
        [&window](const std::string& path) { window.fileFound(path); }, filter);
    return lists;
}

} // namespace sorvane::run
