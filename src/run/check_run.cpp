#include "run/check_run.h"

#include "fileops/remove_bom.h"
#include "fsys/fsys.h"
#include "run/tree_lists.h"

namespace sorvane::run {

CheckSummary checkForMarks(RunWindow& window, const std::function<void(const std::string&)>& marked)
{
    CheckSummary summary;
    const auto look = [&](const std::string& path) {
        ++summary.filesLooked;
        if (fileops::beginsWithMark(path)) {
            ++summary.filesMarked;
            marked(path);
        }
    };
    const std::string file = window.fileNameText();
    if (fsys::isFile(file))
        look(file);

    const std::string root = window.dirNameText();
    if (fsys::isDir(root)) {
        const fileops::PathList files = collectTree(window, root).files;
        const fsys::DirectoryShortcut shortcut; // the list comes directory by directory
        for (std::size_t i = 0; i < files.size(); ++i) {
            look(files[i]);
            window.progress(i + 1, files.size());
        }
    }
    return summary;
}

} // namespace sorvane::run
