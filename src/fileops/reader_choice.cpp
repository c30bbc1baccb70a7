#include "fileops/reader_choice.h"

#include <algorithm>

namespace sorvane::fileops {

namespace {

// The tasks hold the run back when the waiting thread spends at least this
// share of a stretch on them.
constexpr double kHeldBack = 0.25;
// A doubling pays when the tasks then come at least this much faster.
constexpr double kPays = 1.1;
// The tasks wait on the storage when at least this share of them blocked.
constexpr double kBlocked = 0.25;
// Where that is not told: the reads wait on the storage while the program
// keeps less than this share of the processors its threads could use busy.
constexpr double kIdle = 0.5;
// Workers have something to do beside the task waited for while at least
// this many other tasks are there, on the average of the waits held back.
constexpr double kOthers = 0.5;
// The workers a run that had none starts: one alone mostly takes the very
// task the waiting thread would have run itself.
constexpr unsigned kFirstWorkers = 2;
// While the tasks wait on the storage the workers grow this much a stretch:
// more in flight cost next to nothing, and on two processors the stretches
// spent below the storage's limit are what the run loses to it.
constexpr unsigned kStorageGrowth = 4;
// After a doubling that did not pay, this many stretches pass before the
// next try: the tree's part on the disk may differ by then.
constexpr unsigned kRestStretches = 8;

} // namespace

ReaderChoice::ReaderChoice(unsigned mostWorkers, unsigned processors)
    : mostWorkers_(mostWorkers), processors_(std::max(1u, processors))
{
}

bool ReaderChoice::waitOnStorage(unsigned active, const Stretch& stretch) const
{
    if (stretch.tasksThatWaited)
        return stretch.tasks > 0 && *stretch.tasksThatWaited >= kBlocked * stretch.tasks;
    return stretch.busyProcessors < kIdle * std::min(processors_, active + 1);
}

unsigned ReaderChoice::next(unsigned active, const Stretch& stretch)
{
    const double rate = stretch.waits / stretch.seconds;
    const double heldBack = stretch.waitedSeconds / stretch.seconds;
    const bool onStorage = waitOnStorage(active, stretch);
    if (heldBack >= kHeldBack && stretch.heldWaits > 0 &&
        stretch.othersUnfinished < kOthers * stretch.heldWaits) {
        doubled_ = false;
        return 0;
    }
    if (doubled_) {
        doubled_ = false;
        if (!onStorage && rate < rateBefore_ * kPays) {
            restStretches_ = kRestStretches;
            return activeBefore_;
        }
    }
    if (restStretches_ > 0) {
        --restStretches_;
        return active;
    }
    // From none, only reads that wait on the storage call for a worker:
    // with the tree in memory the run's own thread is the fastest reader.
    if (heldBack >= kHeldBack && active < mostWorkers_ && (active > 0 || onStorage)) {
        rateBefore_ = rate;
        activeBefore_ = active;
        doubled_ = true;
        const unsigned growth = onStorage ? kStorageGrowth : 2;
        return std::min(mostWorkers_, std::max(kFirstWorkers, growth * active));
    }
    return active;
}

} // namespace sorvane::fileops
