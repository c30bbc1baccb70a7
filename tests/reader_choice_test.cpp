#include "fileops/reader_choice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sorvane::fileops {
namespace {

constexpr unsigned kMost = 16;

// A stretch of 20 ms in which the waiting thread spent `heldBack` of its
// time on the tasks, waited for `waits` of them and found each of its held
// waits beside `others` unfinished tasks; `blocked` of the 100 tasks run
// blocked (negative: the system does not tell), with `busy` processors.
Stretch stretchOf(double heldBack, unsigned waits, int blocked, double busy, unsigned others = 8)
{
    Stretch stretch;
    stretch.seconds = 0.02;
    stretch.waits = waits;
    stretch.waitedSeconds = heldBack * stretch.seconds;
    stretch.tasks = 100;
    if (blocked >= 0)
        stretch.tasksThatWaited = static_cast<unsigned>(blocked);
    else
        stretch.tasksThatWaited.reset();
    stretch.busyProcessors = busy;
    stretch.heldWaits = waits;
    stretch.othersUnfinished = others * waits;
    return stretch;
}

struct ChoiceCase {
    const char* name;
    unsigned processors;
    unsigned start;
    std::vector<Stretch> stretches;
    std::vector<unsigned> chosen; // after each stretch
};

class EveryChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(EveryChoice, ChoosesItsWorkersStretchByStretch)
{
    const ChoiceCase& row = GetParam();
    ASSERT_EQ(row.stretches.size(), row.chosen.size());
    ReaderChoice choice(kMost, row.processors);
    unsigned active = row.start;
    std::vector<unsigned> chosen;
    for (const Stretch& stretch : row.stretches) {
        active = choice.next(active, stretch);
        chosen.push_back(active);
    }
    EXPECT_EQ(chosen, row.chosen);
}

std::vector<Stretch> times(unsigned count, const Stretch& stretch)
{
    return std::vector<Stretch>(count, stretch);
}

std::vector<Stretch> joined(std::vector<Stretch> first, const std::vector<Stretch>& then)
{
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

// Tasks that block on the storage while the kernel's side of each read keeps
// two processors busy (a virtual disk): more reads in flight are what the
// storage needs, however little the next doubling shows in one stretch.
const Stretch kColdOnTwoBusyProcessors = stretchOf(1.0, 15, 100, 1.9);
// A tree in memory: no task blocks, the processors are busy.
const Stretch kWarm = stretchOf(1.0, 300, 0, 1.0);
// Tasks that come at a steady rate from a warm tree, whatever the workers.
const Stretch kWarmSteady = stretchOf(1.0, 100, 0, 2.0);

INSTANTIATE_TEST_SUITE_P(
    ReaderChoice, EveryChoice,
    ::testing::Values(
        ChoiceCase{"tasksThatBlockGrowToTheMostHoweverBusyTheProcessors",
                   2,
                   0,
                   times(5, kColdOnTwoBusyProcessors),
                   {2, 8, 16, 16, 16}},
        ChoiceCase{"aTreeInMemoryKeepsNone", 2, 0, times(4, kWarm), {0, 0, 0, 0}},
        ChoiceCase{
            "aRunNotHeldBackKeepsItsWorkers", 15, 2, times(3, stretchOf(0.1, 100, 100, 0.2)), {2, 2, 2}},
        // From two workers on a warm tree: the doubling to four brings no
        // faster tasks, so back to two for eight stretches, then a new try.
        ChoiceCase{"aDoublingThatDoesNotPayGoesBackAndRests",
                   15,
                   2,
                   times(11, kWarmSteady),
                   {4, 2, 2, 2, 2, 2, 2, 2, 2, 2, 4}},
        ChoiceCase{"aDoublingThatPaysGoesOn",
                   15,
                   1,
                   {stretchOf(1.0, 100, 0, 2.0), stretchOf(1.0, 150, 0, 3.0), stretchOf(1.0, 225, 0, 5.0)},
                   {2, 4, 8}},
        // Each folder of a chain is read once its parent is: the tasks block,
        // but none is ever there beside the one waited for.
        ChoiceCase{"aChainOfFoldersGoesBackToNone",
                   15,
                   16,
                   joined(times(2, stretchOf(1.0, 280, 100, 0.5, 0)), times(1, kColdOnTwoBusyProcessors)),
                   {0, 0, 2}},
        // Where the system does not tell which tasks blocked, idle processors
        // tell that the reads wait on the disk, and busy ones that they do not.
        ChoiceCase{"withoutBlockedTasksIdleProcessorsTellTheDisk",
                   2,
                   0,
                   times(3, stretchOf(1.0, 15, -1, 0.2)),
                   {2, 8, 16}},
        ChoiceCase{"withoutBlockedTasksBusyProcessorsKeepNone",
                   2,
                   0,
                   times(3, stretchOf(1.0, 300, -1, 1.0)),
                   {0, 0, 0}}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace sorvane::fileops
