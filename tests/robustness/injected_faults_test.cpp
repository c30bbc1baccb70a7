// Every error exit of the rewrite, the backup copy and the report log, made
// to happen by a double of the system calls that fails one named call: the
// bytes on disk and the message afterwards show that nothing was lost, no
// partial backup appeared and no temporary file stayed behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

#include <sys/stat.h>
#include <sys/xattr.h>

#include "fsys/posix/services.h"
#include "window/processing_run.h"
#include "support/fake_window.h"
#include "support/faulty_calls.h"
#include "shared.h"
#include "support/temp_dir.h"

namespace sorvane::robustness {
namespace {

using sorvane::testing::FakeWindow;
using sorvane::testing::FaultyCalls;

// Three copy buffers' worth, with no block of zeros: the copy makes three writes.
std::string content()
{
    std::string bytes;
    for (int i = 0; bytes.size() < 600 * 1024; ++i)
        bytes += "<?php echo " + std::to_string(i) + ";\n";
    return bytes;
}

enum class Outcome {
    runFailsFileKept,     // the directory error; the file keeps its mark
    fileChangedNoBackup,  // the run succeeds; no backup copy at all
    runFailsFileChanged,  // the directory error after the file was changed
    fileChangedAndBackup, // the run succeeds as if nothing had failed
};

constexpr mode_t kFixtureMode = 0240;

struct Case {
    const char* what;
    const char* call;
    const char* subject; // the end of the path the call works for
    int error;
    int nth;
    int count;
    bool report;
    Outcome outcome;
};

// The fixture's a.php is another user's (nobody), in root's group, mode
// kFixtureMode: so that both the backup and the rewrite must set the owner
// (the runner makes each new file its own), the backup its mode (only its
// owner's write bit of the owner's two) and the rewrite its mode (the group's
// read bit, which a new file gets only once its group is set); and the
// rewrite keeps the group even where the owner cannot be set.
// The calls made for a.php, in order: the backup's create, fchown,
// removexattr (an inherited ACL), fchmod, writes (3), close and link; then the
// rewrite's create, writes (3), fchown, removexattr (it has no ACL of its
// own), setxattr (its user.* attribute), fchmod, close and rename. The report
// log's create, rename, write and close.
const Case kCases[] = {
    {"the rewrite's rename", "rename", "/a.php", EIO, 1, 1, false, Outcome::runFailsFileKept},
    {"the rewrite's close", "close", "/a.php", EIO, 2, 1, false, Outcome::runFailsFileKept},
    {"the rewrite's mode", "fchmod", "/a.php", EPERM, 2, 1, false, Outcome::runFailsFileKept},
    {"the rewrite's write half-way", "pwrite", "/a.php", ENOSPC, 5, 1, false, Outcome::runFailsFileKept},
    {"the rewrite's temporary file", "create", "/a.php", EACCES, 2, 1, false, Outcome::runFailsFileKept},
    {"the rewrite's owner, both tries", "fchown", "/a.php", EPERM, 2, 2, false,
     Outcome::fileChangedAndBackup},
    {"the backup's temporary file", "create", "/a.php", ENOSPC, 1, 1, false, Outcome::fileChangedNoBackup},
    {"the backup's write half-way", "pwrite", "/a.php", ENOSPC, 2, 1, false, Outcome::fileChangedNoBackup},
    {"the backup's mode", "fchmod", "/a.php", EPERM, 1, 1, false, Outcome::fileChangedNoBackup},
    {"the backup's close", "close", "/a.php", EIO, 1, 1, false, Outcome::fileChangedNoBackup},
    {"the backup's link", "link", "/a.php", EIO, 1, 1, false, Outcome::fileChangedNoBackup},
    {"the backup's owner", "fchown", "/a.php", EPERM, 1, 1, false, Outcome::fileChangedAndBackup},
    {"the backup's inherited ACL", "removexattr", "/a.php", EIO, 1, 1, false, Outcome::fileChangedNoBackup},
    {"the rewrite's inherited ACL", "removexattr", "/a.php", EIO, 2, 1, false, Outcome::runFailsFileKept},
    {"the rewrite's attribute", "setxattr", "/a.php", ENOSPC, 1, 1, false, Outcome::runFailsFileKept},
    {"the log's creation", "create", "/report-sorvane.log", EACCES, 1, 1, true, Outcome::runFailsFileKept},
    {"the log's rename", "rename", "/report-sorvane.log", EIO, 1, 1, true, Outcome::runFailsFileKept},
    {"the log's flush", "pwrite", "/report-sorvane.log", ENOSPC, 1, 1, true, Outcome::runFailsFileChanged},
    {"the log's close", "close", "/report-sorvane.log", EIO, 1, 1, true, Outcome::runFailsFileChanged},
};

TEST(InjectedFaults, EveryErrorExitKeepsTheFilesWhole)
{
    const std::string original = kBom + content();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string site = dir / "site";
        writeFile(site + "/a.php", original);
        ASSERT_EQ(::chmod((site + "/a.php").c_str(), kFixtureMode), 0);
        ASSERT_EQ(::chown((site + "/a.php").c_str(), kNobody, 0), 0);
        ASSERT_EQ(::setxattr((site + "/a.php").c_str(), "user.origin", "upload", 6, 0), 0);

        FaultyCalls calls;
        calls.fail(c.call, c.subject, c.error, c.nth, c.count);
        FakeWindow window;
        window.services = fsys::posix::makePosixServices(calls, fsys::FollowLinks::yes);
        window.dirName = site;
        window.report = c.report;
        std::string message;
        try {
            window::searchBtnClick(window);
        } catch (const run::RunError& error) {
            message = error.what();
        }
        EXPECT_EQ(calls.injected(), c.count) << "the fault was never reached";

        const bool fails =
            c.outcome == Outcome::runFailsFileKept || c.outcome == Outcome::runFailsFileChanged;
        EXPECT_EQ(message, fails ? "Ошибка при обработке каталога: " + site : "");
        const bool kept = c.outcome == Outcome::runFailsFileKept;
        EXPECT_EQ(readFile(site + "/a.php"), kept ? original : original.substr(3));
        struct stat st;
        ASSERT_EQ(::stat((site + "/a.php").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, kFixtureMode);
        char origin[16] = {};
        EXPECT_EQ(::getxattr((site + "/a.php").c_str(), "user.origin", origin, sizeof origin), 6);
        EXPECT_STREQ(origin, "upload");

        std::vector<std::string> expected{"a.php"};
        // A backup stays only beside a file that was changed: one made for a
        // rewrite that failed is removed again.
        const bool backup =
            c.outcome == Outcome::fileChangedAndBackup || c.outcome == Outcome::runFailsFileChanged;
        if (backup)
            expected.push_back("a.php.backup.bak");
        if (c.report && c.outcome != Outcome::runFailsFileKept)
            expected.push_back("report-sorvane.log");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(sorvane::testing::listDir(site), expected) << "no temporary file, no partial backup";
        if (backup) {
            EXPECT_EQ(readFile(site + "/a.php.backup.bak"), original);
        }
    }
}

} // namespace
} // namespace sorvane::robustness
