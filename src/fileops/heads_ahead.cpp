#include "fileops/heads_ahead.h"

#include <algorithm>
#include <cstdint>

namespace sorvane::fileops {

namespace {

// A worker reads the heads of a run of files at a time, so that handing work
// over costs little beside the reading; the reading stays this many runs
// ahead for each worker: enough requests in flight to keep a disk busy, few
// enough to keep the run's order near the disk's.
constexpr std::size_t kFilesPerTask = 32;
constexpr std::size_t kTasksAheadPerWorker = 4;
// A task's files whose heads are to be read are the bits of one number.
static_assert(kFilesPerTask <= 64);

} // namespace

HeadsAhead::HeadsAhead(const fsys::FileServices& services, const FileList& files, unsigned jobs,
                       HeadKind kind, unsigned startReaders)
    : services_(services), files_(files), kind_(kind), jobs_(kind == HeadKind::none ? 1 : jobs),
      perTask_(mostWorkersFor(jobs_) > 0 ? kFilesPerTask : 1),
      window_(perTask_ * std::max<std::size_t>(1, kTasksAheadPerWorker * mostWorkersFor(jobs_))),
      tickets_(window_.size() / perTask_),
      readAhead_(choiceFor(jobs_) > 0 ? std::min(startReaders, choiceFor(jobs_)) : workersFor(jobs_),
                 choiceFor(jobs_))
{
}

void HeadsAhead::submitUpTo(std::size_t end)
{
    end = std::min(end, files_.size());
    while (submitted_ < end) {
        const std::size_t first = submitted_;
        const std::size_t last = std::min(first + perTask_, files_.size());
        // Each file is taken from the list once, here: it goes to its slot
        // with the head the list knows, and the task reads only the heads
        // left unknown. The slots are free: the window never reaches one not
        // yet taken, and a slot is taken only after its task was waited for.
        std::uint64_t unknown = 0; // bit k for the file at first + k
        for (std::size_t at = first; at < last; ++at) {
            HeadRead& read = window_[at % window_.size()];
            static_cast<KnownHead&>(read) = files_.knownHead(at);
            if (!leavesNothingToDo(read, kind_))
                files_.fileInto(at, read.file);
            else
                read.file.clear();
            if (!read.known)
                unknown |= std::uint64_t{1} << (at - first);
        }
        std::optional<ReadAhead::Ticket>& ticket = tickets_[(first / perTask_) % tickets_.size()];
        ticket.reset();
        if (unknown != 0 && kind_ != HeadKind::none)
            ticket = readAhead_.submit([this, first, last, unknown] {
                for (std::size_t at = first; at < last; ++at) {
                    if (((unknown >> (at - first)) & 1) == 0)
                        continue;
                    HeadRead& read = window_[at % window_.size()];
                    static_cast<KnownHead&>(read) = readHead(services_, read.file, kind_);
                }
            });
        submitted_ = last;
    }
}

HeadRead& HeadsAhead::take(std::size_t index)
{
    // Whole tasks only: the one holding `index` and those after it, as many
    // as the workers taking tasks now want (two while none take any where
    // they may come: the pool sees there is more to read than the task it
    // waits for), never past the window's end, which never reaches a slot
    // not yet taken.
    const std::size_t least = readAhead_.mayRunAhead() ? 2 : 1;
    const std::size_t ahead = std::min(
        window_.size(), perTask_ * std::max<std::size_t>(least, kTasksAheadPerWorker * readAhead_.workers()));
    submitUpTo((index / perTask_) * perTask_ + ahead);
    const std::optional<ReadAhead::Ticket>& ticket = tickets_[(index / perTask_) % tickets_.size()];
    if (index % perTask_ == 0 && ticket)
        readAhead_.wait(*ticket);
    return window_[index % window_.size()];
}

} // namespace sorvane::fileops
