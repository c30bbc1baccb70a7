#include "run/tree_lists.h"

namespace sorvane::run {

TreeLists collectTree(const fsys::FileServices& services, RunObserver& observer, const fsys::FolderPtr& root,
                      const base::PatternList& patterns, unsigned jobs, const fileops::WalkFilter& filter,
                      fileops::FolderIdSet& walked, fileops::HeadKind heads)
{
    TreeLists lists = fileops::walkTree(
        services, root, patterns, jobs, [&observer] { observer.yieldToWindow(); },
        [&observer](const std::string& path) { observer.linkPassedOver(path); }, filter, walked, heads);
    if (observer.showsFilesFound()) {
        for (std::size_t i = 0; i < lists.files.size(); ++i)
            observer.fileFound(lists.files.path(i));
    }
    return lists;
}

} // namespace sorvane::run
