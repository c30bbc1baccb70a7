#pragma once

#include <optional>

namespace sorvane::fileops {

// What one stretch of waits showed the pool that reads ahead.
struct Stretch {
    double seconds = 0;       // how long it lasted
    unsigned waits = 0;       // the tasks the waiting thread waited for
    double waitedSeconds = 0; // the time it spent in them, running a task itself or waiting for one
    unsigned tasks = 0;       // the tasks looked at that ran meanwhile, on any thread
    // Of those, the ones that waited on something (the disk) while they ran,
    // where the system tells.
    std::optional<unsigned> tasksThatWaited = 0;
    double busyProcessors = 0; // the program's processor time over `seconds`
    // The waits that found their task not done yet, and the other tasks
    // submitted and not done at each of them, summed.
    unsigned heldWaits = 0;
    unsigned othersUnfinished = 0;
};

// How a pool that reads ahead chooses, one stretch at a time, how many of
// its workers take tasks. While the waiting thread spends much of its time
// on the tasks, it adds workers (two from none, then four times as many
// while the tasks wait on the storage, twice as many otherwise), as long as
// the tasks wait on the storage (more reads in flight then cost next to
// nothing, however busy the processors are) or the last doubling made the
// tasks come faster; when it did not, it goes back and stays there a
// while. A tree in memory thus
// keeps few readers (none where another thread only adds handing over),
// and one on a disk gets many requests in flight. Where the waiting thread
// finds nothing else submitted beside the task it waits for (a chain of
// folders, each read only once its parent is), workers would only hand each
// step over to the next: it goes back to none.
//
// Whether the tasks wait on the storage is told by the tasks that blocked
// while they ran; where the system does not tell, by the processors: the
// program keeps well under those its threads could use busy.
class ReaderChoice {
public:
    // `processors`: those the program may run on.
    ReaderChoice(unsigned mostWorkers, unsigned processors);

    // The workers for the next stretch, from the `active` ones that served
    // the one that ended.
    unsigned next(unsigned active, const Stretch& stretch);

private:
    bool waitOnStorage(unsigned active, const Stretch& stretch) const;

    const unsigned mostWorkers_;
    const unsigned processors_;
    double rateBefore_ = 0; // waits a second before the last doubling
    unsigned activeBefore_ = 0;
    bool doubled_ = false;
    unsigned restStretches_ = 0; // stretches left before another doubling may be tried
};

} // namespace sorvane::fileops
