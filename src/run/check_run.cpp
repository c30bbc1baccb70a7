#include "run/check_run.h"

#include "fileops/remove_bom.h"
#include "fsys/fsys.h"
#include "run/tree_lists.h"

namespace sorvane::run {

CheckSummary checkForMarks(RunWindow& window, const std::function<void(const std::string&)>& marked)
{
    const fsys::FileServices& services = window.fileServices();
    CheckSummary summary;
    const auto look = [&](const fsys::FileRef& file) {
        ++summary.filesLooked;
        if (fileops::beginsWithMark(services, file)) {
            ++summary.filesMarked;
            marked(file.path);
        }
    };
    const std::string file = window.fileNameText();
    if (fsys::isFile(file))
        look(services.openNamedFile(file));

    if (const fsys::FolderPtr root = services.openNamedFolder(window.dirNameText())) {
        const fileops::FileList files = collectTree(window, root).files;
        for (std::size_t i = 0; i < files.size(); ++i) {
            look(files[i]);
            window.progress(i + 1, files.size());
        }
    }
    return summary;
}

} // namespace sorvane::run
