#include "fileops/held_count.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sorvane::fileops {
namespace {

using Counter = std::atomic<std::size_t>;
using Seen = std::vector<std::size_t>;

// Adds `count` to `counter` and holds it, as the walk holds what it reads ahead.
HeldCount hold(Counter& counter, std::size_t count)
{
    counter.fetch_add(count);
    return HeldCount(counter, count);
}

// One that holds a share among other members and moves as they do, as a
// folder read ahead of the walk holds its count.
struct Holder {
    std::string name;
    HeldCount counted;
};

struct HeldCase {
    const char* name;
    // Takes shares and lets them go, noting the counter after each step.
    std::function<void(Counter&, Seen&)> steps;
    Seen expected;
};

class EveryHold : public ::testing::TestWithParam<HeldCase> {};

// Each share comes off the counter exactly once, when its last holder lets
// go: never while it is held, never twice after a move or a release.
TEST_P(EveryHold, TakesEachShareBackOnceWhenItsLastHolderLetsGo)
{
    Counter counter{0};
    Seen seen;
    GetParam().steps(counter, seen);
    EXPECT_EQ(seen, GetParam().expected);
    EXPECT_EQ(counter.load(), 0u);
}

const HeldCase kHeldCases[] = {
    {"Dropped",
     [](Counter& c, Seen& seen) {
         {
             HeldCount a = hold(c, 3);
             seen.push_back(c);
         }
         seen.push_back(c);
     },
     {3, 0}},
    {"ReleasedThenDropped",
     [](Counter& c, Seen& seen) {
         {
             HeldCount a = hold(c, 3);
             a.release();
             seen.push_back(c);
             a.release();
             seen.push_back(c);
         }
         seen.push_back(c);
     },
     {0, 0, 0}},
    {"MovedThenSourceAndTargetDropped",
     [](Counter& c, Seen& seen) {
         std::optional<HeldCount> a(hold(c, 3));
         HeldCount b(std::move(*a));
         seen.push_back(c);
         a.reset();
         seen.push_back(c);
         b = HeldCount();
         seen.push_back(c);
     },
     {3, 3, 0}},
    {"MovedOverAnotherShareGivesThatOneBack",
     [](Counter& c, Seen& seen) {
         HeldCount a = hold(c, 3);
         HeldCount b = hold(c, 5);
         seen.push_back(c);
         b = std::move(a);
         seen.push_back(c);
         a.release();
         seen.push_back(c);
         b.release();
         seen.push_back(c);
     },
     {8, 3, 3, 0}},
    {"MovedOntoItself",
     [](Counter& c, Seen& seen) {
         HeldCount a = hold(c, 3);
         HeldCount& same = a;
         a = std::move(same);
         seen.push_back(c);
         a.release();
         seen.push_back(c);
     },
     {3, 0}},
    {"HoldersMovedAsTheirVectorGrowsThenDropped",
     [](Counter& c, Seen& seen) {
         std::vector<Holder> holders;
         for (std::size_t k = 0; k < 100; ++k)
             holders.push_back(Holder{"f" + std::to_string(k), hold(c, 1)});
         seen.push_back(c);
         Holder taken = std::move(holders[10]);
         holders.erase(holders.begin(), holders.begin() + 50);
         seen.push_back(c);
         holders.clear();
         seen.push_back(c);
         taken = Holder();
         seen.push_back(c);
     },
     {100, 51, 1, 0}},
};

INSTANTIATE_TEST_SUITE_P(HeldCount, EveryHold, ::testing::ValuesIn(kHeldCases),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace sorvane::fileops
