#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "fileops/file_list.h"
#include "fileops/known_head.h"
#include "fileops/other_marks.h"
#include "fileops/read_ahead.h"
#include "fsys/file_services.h"

namespace sorvane::fileops {

// One file of the list as read ahead.
struct HeadRead : KnownHead {
    // Empty where the head leavesNothingToDo: nothing needs the file then.
    fsys::FileRef file;
};

// The heads of a file list, read by worker threads a stretch ahead of the
// run, which takes them strictly in list order; a head the list knows (read
// while the tree was walked) is not read again. Only the reading runs ahead:
// what the run does with a file stays on the run's thread. Work not yet
// taken is dropped when the object goes.
class HeadsAhead {
public:
    // `files` must outlive the object. With `jobs` 1 each head is read when
    // it is taken, on the taking thread; with kJobsChosenByTheRun the
    // readers are chosen as the reading goes, from `startReaders` on (a
    // tree's walk tells how many served it). With HeadKind::none nothing is
    // read and no reader starts: each file comes from the list as it is
    // taken.
    HeadsAhead(const fsys::FileServices& services, const FileList& files, unsigned jobs,
               HeadKind kind = HeadKind::mark, unsigned startReaders = 0);

    // The file at `index` as read; indexes are taken in order from 0. The
    // answer stays valid until the next call.
    HeadRead& take(std::size_t index);

private:
    void submitUpTo(std::size_t end);

    const fsys::FileServices& services_;
    const FileList& files_;
    HeadKind kind_;
    unsigned jobs_;                // the reading threads: as for one where nothing is read
    std::size_t perTask_;          // files whose heads one task reads
    std::vector<HeadRead> window_; // the read for index i sits at i % window_.size()
    // One a task, by first index / perTask_; none where the list knew every
    // head of the task's files.
    std::vector<std::optional<ReadAhead::Ticket>> tickets_;
    std::size_t submitted_ = 0;
    ReadAhead readAhead_; // last: its workers stop before the window goes
};

} // namespace sorvane::fileops
