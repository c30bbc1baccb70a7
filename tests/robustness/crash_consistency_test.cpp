// Kills sorvane-cli with SIGKILL at random moments of a run over a tree of a
// few thousand files, and checks after every kill that no byte was lost:
// each file is its original or the original less its leading mark, every
// backup that exists is complete, and the temporary files that a killed run
// leaves behind are never collected, counted or touched by a later run.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <thread>

#include <signal.h>

#include "support/command.h"
#include "file_states.h"
#include "support/temp_dir.h"
#include "text/texts.h"

namespace sorvane::robustness {
namespace {

using sorvane::testing::TempDir;
using sorvane::testing::writeFile;

const std::string kMark = "\xEF\xBB\xBF";
// The types text also names Sorvane's own temporary files, so that only their
// exclusion, not the pattern, keeps them out of a run.
const std::string kTypes = "*.php;.sorvane*";
constexpr int kFilesPerTree = 3000;
constexpr int kKillsPerTree = 5;

struct Tree {
    std::string root;
    OriginalFiles phpFiles;   // what a run may change
    OriginalFiles otherFiles; // what no run may change: other types, planted temporary files
    std::size_t marked = 0;
    std::size_t directories = 0;
};

std::size_t pickSize(std::mt19937_64& rng)
{
    const auto between = [&rng](std::size_t low, std::size_t high) {
        return std::uniform_int_distribution<std::size_t>(low, high)(rng);
    };
    const unsigned roll = std::uniform_int_distribution<unsigned>(0, 999)(rng);
    if (roll < 100)
        return between(0, 6); // empty, shorter than the mark, exactly the mark
    if (roll < 800)
        return between(7, 8192);
    if (roll < 970)
        return between(8193, 32768);
    if (roll < 997)
        return between(32769, 131072);
    return between(512 << 10, 1 << 20); // long enough for a kill to land mid-copy
}

std::string randomBytes(std::mt19937_64& rng, std::size_t size)
{
    std::string bytes(size + 8, '\0');
    for (std::size_t i = 0; i < size; i += 8) {
        const std::uint64_t word = rng();
        std::memcpy(&bytes[i], &word, 8);
    }
    bytes.resize(size);
    return bytes;
}

Tree makeTree(const std::string& root, std::mt19937_64& rng)
{
    Tree tree;
    tree.root = root;
    std::vector<std::string> dirs{""};
    for (int top = 0; top < 6; ++top) {
        const std::string topDir = "part" + std::to_string(top) + "/";
        dirs.push_back(topDir);
        for (int sub = 0; sub < 10; ++sub)
            dirs.push_back(topDir + "sub" + std::to_string(sub) + "/");
    }
    tree.directories = dirs.size();
    sorvane::testing::makeDirs(root);

    for (int i = 0; i < kFilesPerTree; ++i) {
        const std::string& dir = dirs[rng() % dirs.size()];
        const std::string name = dir + "f" + std::to_string(i) + (i % 50 == 0 ? ".PHP" : ".php");
        std::string content = randomBytes(rng, pickSize(rng));
        const auto kind = rng() % 10;
        if (kind < 6 && content.size() >= kMark.size()) {
            content.replace(0, kMark.size(), kMark); // marked
            if (kind == 0 && content.size() >= 2 * kMark.size())
                content.replace(kMark.size(), kMark.size(), kMark); // marked twice
        } else if (content.size() >= 2 && (content[0] & 0xFF) == 0xEF) {
            content[0] = 'x'; // keeps unmarked files unmarked
        }
        if (content.compare(0, kMark.size(), kMark) == 0)
            ++tree.marked;
        writeFile(root + "/" + name, content);
        tree.phpFiles.emplace(name, std::move(content));
    }
    // Files no run may touch: another type, and temporary files as a killed
    // run leaves them, marked so that processing them would show.
    const std::vector<std::string> others{"readme.txt", "part1/notes.txt", ".sorvane-tmp-Ab12Cd",
                                          "part2/sub3/.sorvane-tmp-x9Y8z7"};
    for (const std::string& name : others) {
        std::string content = kMark + randomBytes(rng, 100);
        writeFile(root + "/" + name, content);
        tree.otherFiles.emplace(name, std::move(content));
    }
    return tree;
}

std::vector<std::string> cliArgs(const Tree& tree)
{
    return {"-d", tree.root, "--report", "--types", kTypes};
}

void expectNothingLost(const Tree& tree, const std::string& when)
{
    std::vector<std::string> faults = checkOriginals(tree.root, tree.phpFiles);
    std::vector<std::string> backupFaults = checkBackups(tree.root, tree.phpFiles, "bak");
    faults.insert(faults.end(), backupFaults.begin(), backupFaults.end());
    for (const auto& [name, content] : tree.otherFiles) {
        std::string current;
        if (!readIfFile(tree.root + "/" + name, current) || current != content)
            faults.push_back(name + ": a file that no run may touch was changed");
    }
    EXPECT_TRUE(faults.empty()) << when << ": " << faults.size() << " faults, first: " << faults.front();
}

// The checks after a run that ended by itself.
void expectCompletedRun(const Tree& tree, const testing::CommandResult& result,
                        const std::set<std::string>& temporaryBefore)
{
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const std::string found = sorvane::text::foundText(tree.phpFiles.size(), tree.directories) + "\n";
    EXPECT_NE(result.out.find(found), std::string::npos)
        << "the found count must be the user's files only; output begins:\n"
        << result.out.substr(0, 300);
    EXPECT_EQ(result.out.find(".sorvane-tmp-"), std::string::npos) << "a temporary file was processed";

    expectNothingLost(tree, "after a completed run");
    std::size_t stripped = 0;
    std::size_t backups = 0;
    checkOriginals(tree.root, tree.phpFiles, &stripped);
    checkBackups(tree.root, tree.phpFiles, "bak", &backups);
    EXPECT_EQ(stripped, tree.marked) << "every marked file has lost its mark";
    EXPECT_EQ(backups, tree.marked) << "every marked file has its backup";
    for (const std::string& name : temporaryFiles(tree.root))
        EXPECT_TRUE(temporaryBefore.count(name)) << "a completed run left its temporary file " << name;
}

int killsWanted()
{
    const char* text = std::getenv("SORVANE_CRASH_KILLS");
    return text && *text ? std::atoi(text) : 50;
}

TEST(CrashConsistency, NoByteIsLostWhenTheRunIsKilledAtAnyMoment)
{
    const unsigned seed = std::random_device{}();
    std::mt19937_64 rng(seed);
    std::printf("crash consistency: seed %u\n", seed);
    TempDir tmp;

    // A first complete run on a fresh tree gives the length of a run, over
    // which the kills are spread.
    Tree tree = makeTree(tmp / "tree0", rng);
    const std::vector<std::string> planted = temporaryFiles(tree.root);
    const auto start = std::chrono::steady_clock::now();
    testing::CommandResult first = testing::runSorvaneCli(cliArgs(tree));
    const auto runLength = std::chrono::steady_clock::now() - start;
    expectCompletedRun(tree, first, std::set<std::string>(planted.begin(), planted.end()));
    std::printf(
        "crash consistency: a complete run over %d files took %lld ms\n", kFilesPerTree,
        static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(runLength).count()));

    const int wanted = killsWanted();
    int kills = 0;
    int runsFinishedFirst = 0;
    int treesUsed = 1;
    std::size_t filesChecked = tree.phpFiles.size();
    std::size_t leftoverTemporaries = 0;
    // Kills are spread over [0, maxDelay]; a run that ends before its kill
    // shows that runs are shorter now, a kill that lands on a fresh tree lets
    // the span grow again, so the kills keep landing all over the run.
    double maxDelayUs =
        static_cast<double>(std::chrono::duration_cast<std::chrono::microseconds>(runLength).count());
    while (kills < wanted && !::testing::Test::HasFailure()) {
        std::filesystem::remove_all(tree.root);
        tree = makeTree(tmp / ("tree" + std::to_string(treesUsed++)), rng);
        for (int round = 0; round < kKillsPerTree && kills < wanted; ++round) {
            const double delayUs = std::uniform_real_distribution<double>(0, maxDelayUs)(rng);
            testing::ChildProcess process(testing::cliCommand(cliArgs(tree)));
            std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long long>(delayUs)));
            process.kill(SIGKILL);
            testing::CommandResult result = process.wait();
            expectNothingLost(tree, "after kill " + std::to_string(kills));
            filesChecked += tree.phpFiles.size();
            if (result.signal != SIGKILL) {
                ++runsFinishedFirst; // nothing left to interrupt on this tree
                maxDelayUs = std::min(maxDelayUs, delayUs);
                break;
            }
            ++kills;
            if (round == 0)
                maxDelayUs *= 1.1;
            if (::testing::Test::HasFailure())
                break;
        }
        // A run on the same tree completes the work and must ignore what the
        // killed runs left behind.
        const std::vector<std::string> leftovers = temporaryFiles(tree.root);
        leftoverTemporaries += leftovers.size() - planted.size();
        testing::CommandResult last = testing::runSorvaneCli(cliArgs(tree));
        expectCompletedRun(tree, last, std::set<std::string>(leftovers.begin(), leftovers.end()));
        filesChecked += tree.phpFiles.size();
    }
    std::printf("crash consistency: %d kills (%d more runs ended before their kill), %d trees, "
                "%zu files checked, %zu temporary files left by killed runs and ignored\n",
                kills, runsFinishedFirst, treesUsed, filesChecked, leftoverTemporaries);
    EXPECT_EQ(kills, wanted);
}

} // namespace
} // namespace sorvane::robustness
