// A signal that interrupts a system call before it began (EINTR) is no
// failure: the call is made again, and the run ends as if nothing had
// happened. sorvane-cli runs with a preloaded library (interrupting_calls.cpp)
// that fails the first call of one kind with EINTR.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "cli/cli_main.h"
#include "file_states.h"
#include "shared.h"
#include "support/command.h"

namespace sorvane::robustness {
namespace {

TEST(InterruptedCalls, AreMadeAgain)
{
#ifdef SORVANE_SANITIZE_BUILD
    GTEST_SKIP() << "the sanitizer runtime must come first among the preloaded libraries";
#else
    const std::string marked = kBom + "<?php echo 1;\n";
    // The rewrite of another user's file sets its mode (fchmod) and its
    // user.* attribute (fsetxattr), then renames it over the file (renameat).
    for (const char* call : {"renameat", "fchmod", "fsetxattr"}) {
        SCOPED_TRACE(call);
        TempDir tmp;
        const std::string site = tmp / "site";
        writeFile(site + "/a.php", marked);
        ASSERT_EQ(::chown((site + "/a.php").c_str(), kNobody, kNogroup), 0);
        ASSERT_EQ(::chmod((site + "/a.php").c_str(), 0640), 0);
        ASSERT_EQ(::setxattr((site + "/a.php").c_str(), "user.origin", "upload", 6, 0), 0);

        const testing::CommandResult result =
            testing::runCommand({"/usr/bin/env", "LD_PRELOAD=" SORVANE_INTERRUPTING_CALLS,
                                 std::string("SORVANE_INTERRUPT=") + call, testing::cliPath(), "-q", site});
        EXPECT_EQ(result.exitStatus, cli::kDone) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(readFile(site + "/a.php"), marked.substr(3));
        EXPECT_EQ(readFile(site + "/a.php.backup.bak"), marked);
        struct stat st;
        ASSERT_EQ(::stat((site + "/a.php").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        EXPECT_EQ(::getxattr((site + "/a.php").c_str(), "user.origin", nullptr, 0), 6);
        EXPECT_EQ(temporaryFiles(site), std::vector<std::string>());
    }
#endif
}

} // namespace
} // namespace sorvane::robustness
