#include "fileops/heads_ahead.h"

#include <algorithm>

#include "fileops/remove_bom.h"

namespace sorvane::fileops {

namespace {

// How far the reading runs ahead for each worker: enough requests in flight
// to keep a disk busy, few enough to leave the run's order near the disk's.
constexpr std::size_t kAheadPerWorker = 64;

} // namespace

HeadsAhead::HeadsAhead(const fsys::FileServices& services, const FileList& files, unsigned jobs)
    : services_(services), files_(files),
      window_(std::max<std::size_t>(1, kAheadPerWorker * workersFor(jobs))), tickets_(window_.size()),
      readAhead_(workersFor(jobs))
{
}

void HeadsAhead::submitUpTo(std::size_t end)
{
    end = std::min(end, files_.size());
    for (; submitted_ < end; ++submitted_) {
        const std::size_t index = submitted_;
        Read* read = &window_[index % window_.size()];
        tickets_[index % window_.size()] = readAhead_.submit([this, index, read] {
            read->file = files_[index];
            read->head = readMarkHead(services_, read->file);
        });
    }
}

fsys::Head HeadsAhead::take(std::size_t index, fsys::FileRef& file)
{
    submitUpTo(index + window_.size());
    Read& read = window_[index % window_.size()];
    readAhead_.wait(tickets_[index % window_.size()]);
    file = std::move(read.file);
    return read.head;
}

} // namespace sorvane::fileops
