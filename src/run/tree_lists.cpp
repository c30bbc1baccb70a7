/*
 * Turns the tree walk's callbacks into observer calls, and tells the collected files in a separate
 * step, after the walk has returned its lists.
 */
#include "run/tree_lists.h"

#include "fsys/io_error.h"

namespace sorvane::run {

TreeLists collectTree(const fsys::FileServices& services, RunObserver& observer, const fsys::FolderPtr& root,
                      const base::PatternList& patterns, unsigned jobs, const fileops::WalkFilter& filter,
                      fileops::FolderIdSet& walked, fileops::HeadKind heads)
{
    TreeLists lists = fileops::walkTree(
        services, root, patterns, jobs, [&observer] { observer.yieldToWindow(); },
        [&observer](const std::string& path, fileops::PassedOver why) {
            // Every reason other than refusedLink lands in the else branch, so a new PassedOver
            // value would be told as notLinkOwners.
            if (why == fileops::PassedOver::refusedLink)
                observer.linkPassedOver(path);
            else
                observer.notLinkOwners(path);
        },
        filter, walked, heads);
    for (const fileops::Tree::Unread& folder : lists.unread)
        observer.folderUnreadable(folder.path, fsys::systemMessage(folder.error));
    return lists;
}

void tellFilesFound(RunObserver& observer, const TreeLists& lists)
{
    if (!observer.showsFilesFound())
        return;
    // One buffer serves all files: the next writePath reuses it, so an observer that keeps a path
    // must copy it.
    std::string path;
    for (std::size_t i = 0; i < lists.files.size(); ++i) {
        lists.files.writePath(i, path);
        observer.fileFound(path);
    }
}

} // namespace sorvane::run
