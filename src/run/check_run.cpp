/*
 * Counts files whose head matches the mark, taking the named file first and the named tree after
 * it. Both go through one lambda, which keeps the counts and calls the callback on the caller's
 * thread. System errors leave as run errors worded for the path being handled.
 */
#include "run/check_run.h"

#include "fileops/heads_ahead.h"
#include "fileops/remove_bom.h"
#include "fsys/fsys.h"
#include "fsys/io_error.h"
#include "run/processing_run.h"
#include "run/texts.h"
#include "run/tree_lists.h"

namespace sorvane::run {

CheckSummary checkForMarks(RunWindow& window, const std::function<void(const std::string&)>& marked)
{
    const fsys::FileServices& services = window.fileServices();
    CheckSummary summary;
    const auto look = [&](const fsys::FileRef& file, fsys::Head head) {
        ++summary.filesLooked;
        if (head == fsys::Head::matches) {
            ++summary.filesMarked;
            marked(file.path);
        }
    };
    const std::string file = window.fileNameText();
    // A name that is not a file is passed over without an error, and the tree is still looked at.
    if (fsys::isFile(file)) {
        try {
            const fsys::FileRef named = services.openNamedFile(file);
            look(named, fileops::readMarkHead(services, named));
        } catch (const fsys::IoError&) {
            throw RunError(text::kFileErrorPrefix + file);
        }
    }

    try {
        // A null root skips the tree and leaves the counts as they are.
        if (const fsys::FolderPtr root = services.openNamedFolder(window.dirNameText())) {
            const fileops::FileList files = collectTree(window, root).files;
            fileops::HeadsAhead heads(services, files, window.jobs());
            fsys::FileRef found;
            for (std::size_t i = 0; i < files.size(); ++i) {
                const fsys::Head head = heads.take(i, found);
                look(found, head);
                // Counted from one: three files report 1, 2 and 3 of 3, an empty list nothing.
                window.progress(i + 1, files.size());
            }
        }
    } catch (const fsys::IoError&) {
        throw RunError(text::kDirErrorPrefix + window.dirNameText());
    }
    return summary;
}

} // namespace sorvane::run
