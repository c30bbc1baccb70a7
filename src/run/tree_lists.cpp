#include "run/tree_lists.h"

#include "fsys/pattern.h"

namespace sorvane::run {

TreeLists collectTree(RunWindow& window, const fsys::FolderPtr& root, const fileops::WalkFilter& filter)
{
    const fsys::PatternList patterns(window.typesText());
    TreeLists lists = fileops::walkTree(
        window.fileServices(), root, patterns, window.jobs(), [&window] { window.yieldToWindow(); },
        [&window](const std::string& path) { window.linkPassedOver(path); }, filter);
    for (std::size_t i = 0; i < lists.files.size(); ++i)
        window.fileFound(lists.files.path(i));
    return lists;
}

} // namespace sorvane::run
