// Two runs over one tree at once, as two administrators (or a cron job and an
// administrator) may start them: between them every changed file keeps a
// complete backup of its old bytes.
//
// The way a backup could go: run 2 makes a.php's backup, run 1 finds it under
// the name, holding the very bytes it would copy, takes it for its own and
// rewrites a.php; run 2 then finds a.php changed, gives up its own rewrite
// and removes the copy it made, which was the only backup.

#include <gtest/gtest.h>

#include <string>

#include "cli/cli_main.h"
#include "file_states.h"
#include "shared.h"
#include "support/command.h"

namespace sorvane::robustness {
namespace {

constexpr int kTries = 20;
constexpr int kFolders = 30;
constexpr int kFilesAFolder = 100;

TEST(ConcurrentRuns, EveryChangedFileKeepsItsBackup)
{
    for (int attempt = 0; attempt < kTries; ++attempt) {
        SCOPED_TRACE("try " + std::to_string(attempt));
        TempDir tmp;
        const std::string site = tmp / "site";
        OriginalFiles originals;
        for (int d = 0; d < kFolders; ++d) {
            for (int f = 0; f < kFilesAFolder; ++f) {
                const std::string name = "d" + std::to_string(d) + "/f" + std::to_string(f) + ".php";
                originals[name] = kBom + "<?php echo " + std::to_string(d * kFilesAFolder + f) + ";\n";
                writeFile(site + "/" + name, originals[name]);
            }
        }

        testing::ChildProcess first(testing::cliCommand({"-q", site}));
        testing::ChildProcess second(testing::cliCommand({"-q", site}));
        const testing::CommandResult one = first.wait();
        const testing::CommandResult two = second.wait();
        // Both may rename a rewrite over the same file; the one that finds
        // the other's there after its rename says so (exit 3). Either way the
        // file holds its bytes without the mark.
        for (const testing::CommandResult* run : {&one, &two})
            EXPECT_TRUE(run->exitStatus == cli::kDone || run->exitStatus == cli::kRunFailed) << run->err;

        std::size_t stripped = 0;
        std::size_t backups = 0;
        ASSERT_EQ(checkOriginals(site, originals, &stripped), std::vector<std::string>());
        ASSERT_EQ(checkBackups(site, originals, "bak", &backups), std::vector<std::string>());
        EXPECT_EQ(stripped, originals.size());
        ASSERT_EQ(backups, originals.size()) << "a changed file lost its backup";
    }
}

} // namespace
} // namespace sorvane::robustness
