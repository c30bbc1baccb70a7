#include "fileops/read_ahead.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "fsys/processor_time.h"

namespace sorvane::fileops {
namespace {

struct PoolCase {
    const char* name;
    unsigned workers;
    unsigned mostWorkers;
};

class EveryPool : public ::testing::TestWithParam<PoolCase> {};

// However many workers run the tasks, and however their number changes, the
// waiting thread gets each task's result, or what it threw, at its own wait.
TEST_P(EveryPool, GivesEachResultAndErrorAtItsOwnWait)
{
    ReadAhead pool(GetParam().workers, GetParam().mostWorkers);
    constexpr int kTasks = 2000;
    constexpr int kAhead = 64;
    std::vector<int> results(kTasks, -1);
    std::vector<ReadAhead::Ticket> tickets;
    const auto submit = [&](int i) {
        tickets.push_back(pool.submit([&results, i] {
            if (i % 100 == 7)
                throw std::runtime_error(std::to_string(i));
            if (i % 50 == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            results[i] = i;
        }));
    };
    for (int i = 0; i < kAhead; ++i)
        submit(i);
    for (int i = 0; i < kTasks; ++i) {
        std::optional<std::string> thrown;
        try {
            pool.wait(tickets[i]);
        } catch (const std::runtime_error& error) {
            thrown = error.what();
        }
        if (i % 100 == 7) {
            EXPECT_EQ(thrown, std::to_string(i));
        } else {
            EXPECT_FALSE(thrown) << i;
            EXPECT_EQ(results[i], i);
        }
        if (i + kAhead < kTasks)
            submit(i + kAhead);
    }
}

INSTANTIATE_TEST_SUITE_P(ReadAhead, EveryPool,
                         ::testing::Values(PoolCase{"none", 0, 0}, PoolCase{"four", 4, 0},
                                           PoolCase{"chosen", 0, 16}, PoolCase{"chosenFromTwo", 2, 16}),
                         [](const auto& row) { return std::string(row.param.name); });

// A task may submit more tasks (as a reader that lists a folder submits the
// reading of its subfolders), and the waiting thread may wait for them in an
// order of its own; a task never waited for holds nothing up.
TEST_P(EveryPool, TasksSubmitTasksThatAreWaitedForInAnyOrder)
{
    ReadAhead pool(GetParam().workers, GetParam().mostWorkers);
    constexpr int kParents = 300;
    std::vector<int> parents(kParents, -1);
    std::vector<int> children(kParents, -1);
    std::vector<ReadAhead::Ticket> childTickets(kParents);
    std::vector<ReadAhead::Ticket> parentTickets;
    for (int i = 0; i < kParents; ++i) {
        parentTickets.push_back(pool.submit([&, i] {
            parents[i] = i;
            childTickets[i] = pool.submit([&children, i] {
                if (i % 30 == 11)
                    throw std::runtime_error(std::to_string(i));
                children[i] = i;
            });
            pool.submit([] {}); // never waited for
        }));
    }
    // Parents last to first, each followed by its child.
    for (int i = kParents - 1; i >= 0; --i) {
        pool.wait(parentTickets[i]);
        EXPECT_EQ(parents[i], i);
        std::optional<std::string> thrown;
        try {
            pool.wait(childTickets[i]);
        } catch (const std::runtime_error& error) {
            thrown = error.what();
        }
        if (i % 30 == 11)
            EXPECT_EQ(thrown, std::to_string(i));
        else
            EXPECT_EQ(children[i], i);
    }
}

// Tasks that wait on something other than the processor (as reads wait on
// the disk) hold the run back until more of them are in flight: the pool
// adds workers. A pool told its count keeps it.
TEST(ReadAhead, AddsWorkersWhileTasksWaitAndKeepsACountItWasGiven)
{
    const auto runSleepingTasks = [](ReadAhead& pool) {
        std::vector<ReadAhead::Ticket> tickets;
        for (int i = 0; i < 600; ++i)
            tickets.push_back(pool.submit([] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }));
        for (const ReadAhead::Ticket ticket : tickets)
            pool.wait(ticket);
    };
    ReadAhead chosen(0, 16);
    EXPECT_TRUE(chosen.mayRunAhead());
    EXPECT_EQ(chosen.workers(), 0u);
    runSleepingTasks(chosen);
    EXPECT_GE(chosen.workers(), 2u);

    ReadAhead four(4);
    runSleepingTasks(four);
    EXPECT_EQ(four.workers(), 4u);

    ReadAhead none(0);
    EXPECT_FALSE(none.mayRunAhead());
    runSleepingTasks(none);
    EXPECT_EQ(none.workers(), 0u);
}

// Tasks that each submit the next (the folders of a chain, each read once
// its parent is) leave a worker nothing to do beside the task waited for:
// however long they wait, they run on the waiting thread, never handed over.
TEST(ReadAhead, KeepsNoWorkersForAChainOfTasks)
{
    ReadAhead pool(0, 16);
    constexpr int kLinks = 300;
    std::vector<ReadAhead::Ticket> tickets(kLinks);
    std::function<void(int)> link = [&](int i) {
        std::this_thread::sleep_for(std::chrono::microseconds(300));
        if (i + 1 < kLinks)
            tickets[i + 1] = pool.submit([&link, i] { link(i + 1); });
    };
    tickets[0] = pool.submit([&link] { link(0); });
    for (int i = 0; i < kLinks; ++i) {
        pool.wait(tickets[i]);
        EXPECT_EQ(pool.workers(), 0u) << i;
    }
}

// The pool tells reads that wait on the disk from reads that keep the
// processors busy by the program's processor time: it grows with work done,
// not with time spent waiting (where the C library's clock() counts time
// since the start, as on Windows, every wait looked like work).
TEST(ReadAhead, ProcessorTimeCountsWorkNotWaiting)
{
    const double start = fsys::processorSeconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const double afterSleep = fsys::processorSeconds();
    EXPECT_LT(afterSleep - start, 0.15);
    // Busy until it has counted a twentieth of a second, or five seconds
    // have passed without it.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    volatile std::uint64_t sum = 0;
    while (fsys::processorSeconds() - afterSleep < 0.05 && std::chrono::steady_clock::now() < giveUp)
        sum = sum + 1;
    EXPECT_GE(fsys::processorSeconds() - afterSleep, 0.05);
}

// A task blocked on the disk is told from one that keeps a processor busy by
// the thread's waits: a sleep is one, work however long none.
TEST(ReadAhead, ThreadWaitsCountBlockingNotWork)
{
    const std::optional<std::uint64_t> start = fsys::threadWaits();
    if (!start)
        GTEST_SKIP() << "the system does not tell a thread's waits";
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
    volatile std::uint64_t sum = 0;
    while (std::chrono::steady_clock::now() < until)
        sum = sum + 1;
    EXPECT_EQ(fsys::threadWaits(), start);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GT(fsys::threadWaits().value_or(0), *start);
}

} // namespace
} // namespace sorvane::fileops
