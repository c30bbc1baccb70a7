// Every error exit of the rewrite, the backup copy and the report log, made
// to happen by a double of the system calls that fails one named call: the
// bytes on disk and the message afterwards show that nothing was lost, no
// partial backup appeared and no temporary file stayed behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>

#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>
#include <sys/xattr.h>

#include "as_nobody.h"
#include "fsys/io_error.h"
#include "fsys/posix/services.h"
#include "fsys/temporary_name.h"
#include "run/engine.h"
#include "run/error_display.h"
#include "run/run_observer.h"
#include "text/encoding.h"
#include "text/texts.h"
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

// The window's process button clicked: the run's failure as the window
// shows it, or nothing.
std::string clickedThrough(FakeWindow& window)
{
    try {
        window::searchBtnClick(window);
    } catch (const run::RunError& error) {
        return run::errorBoxText(error);
    }
    return "";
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
// removexattr (an inherited ACL), fchmod and writes (3); the rewrite's
// create, writes (3), fchown, removexattr (it has no ACL of its own),
// setxattr (its user.* attribute) and fchmod; the syncfs that writes both
// out; the backup's link, close and its folder's fsync; then the rewrite's
// close, rename and the folder's fsync. The report log's
// create, fdatasync, rename, the folder's fsync, then its write, fdatasync
// and close. Reads of a.php: the head check's (1), the second open's head
// (2), the backup's copy (3 to 5), the rewrite's copy (6 to 8). The rewrite
// lists a.php's attributes and reads its user.* attribute before it sets it.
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
    {"the list of the file's attributes", "listxattr", "/a.php", EIO, 1, 1, false, Outcome::runFailsFileKept},
    {"the file's attribute read", "getxattr", "/a.php", EIO, 1, 1, false, Outcome::runFailsFileKept},
    // Written out to the disk: a file whose data is not is given no name; a
    // rename made before its folder failed is told, the file and its backup
    // in place.
    {"the data written out", "syncfs", "/a.php", EIO, 1, 1, false, Outcome::runFailsFileKept},
    {"the data, disk full", "syncfs", "/a.php", ENOSPC, 1, 1, false, Outcome::runFailsFileKept},
    {"the backup's folder written out", "fsync", "/a.php", EIO, 1, 1, false, Outcome::fileChangedNoBackup},
    {"the rewrite's folder written out", "fsync", "/a.php", EIO, 2, 1, false, Outcome::runFailsFileChanged},
    {"the look at the name after the rename", "lstat", "/a.php", EIO, 4, 1, false,
     Outcome::runFailsFileChanged},
    // The file itself fails after its head was found marked: it keeps its
    // mark, no backup is left, and the run says so, as it does without backups.
    {"the second open", "open", "/a.php", EIO, 2, 1, false, Outcome::runFailsFileKept},
    {"the second open, disk full", "open", "/a.php", ENOSPC, 2, 1, false, Outcome::runFailsFileKept},
    {"the second open, quota", "open", "/a.php", EDQUOT, 2, 1, false, Outcome::runFailsFileKept},
    {"the second open, refused", "open", "/a.php", EACCES, 2, 1, false, Outcome::runFailsFileKept},
    {"the head's read for the backup", "read", "/a.php", EIO, 2, 1, false, Outcome::runFailsFileKept},
    {"the backup's read half-way", "read", "/a.php", EIO, 4, 1, false, Outcome::runFailsFileKept},
    {"the rewrite's read", "read", "/a.php", EIO, 6, 1, false, Outcome::runFailsFileKept},
    {"the log's creation", "create", "/report-sorvane.log", EACCES, 1, 1, true, Outcome::runFailsFileKept},
    {"the log's rename", "rename", "/report-sorvane.log", EIO, 1, 1, true, Outcome::runFailsFileKept},
    {"the log's flush", "pwrite", "/report-sorvane.log", ENOSPC, 1, 1, true, Outcome::runFailsFileChanged},
    {"the log's close", "close", "/report-sorvane.log", EIO, 1, 1, true, Outcome::runFailsFileChanged},
    {"the new log written out", "fdatasync", "/report-sorvane.log", EIO, 1, 1, true,
     Outcome::runFailsFileKept},
    {"the log's folder written out", "fsync", "/report-sorvane.log", EIO, 1, 1, true,
     Outcome::runFailsFileKept},
    {"the log's lines written out", "fdatasync", "/report-sorvane.log", EIO, 2, 1, true,
     Outcome::runFailsFileChanged},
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
        const std::string message = clickedThrough(window);
        EXPECT_EQ(calls.injected(), c.count) << "the fault was never reached";

        // The run's failure names the file and the system's reason.
        const bool fails =
            c.outcome == Outcome::runFailsFileKept || c.outcome == Outcome::runFailsFileChanged;
        EXPECT_EQ(message, fails ? "Ошибка при обработке каталога: " + site + ".\n" + site + c.subject +
                                       ": " + fsys::systemMessage(c.error) + "."
                                 : "");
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

// The calls of a file system that makes neither nameless files nor hard
// links (vfat, for one), on the real one: each new file is made under a
// temporary name, and a new name is given by a rename that replaces nothing.
class WithoutHardLinks : public FaultyCalls {
public:
    int openAt(int dirFd, const char* name, int flags, mode_t mode, const std::string& subject) const override
    {
        if ((flags & O_TMPFILE) == O_TMPFILE) {
            errno = EOPNOTSUPP;
            return -1;
        }
        return FaultyCalls::openAt(dirFd, name, flags, mode, subject);
    }
    int linkAt(int, const char*, int, const char*, const std::string&) const override
    {
        errno = EPERM;
        return -1;
    }
};

// Every call of every name that a run over a small tree makes fails in turn,
// one at a time, wherever it comes: whatever fails, no byte is lost, no
// temporary file stays, a backup is whole or absent, and a failure is never
// passed over in silence. A file left marked was told (the run's failure, the
// file or its folder not read); a file changed was told as changed, and one
// changed without its backup was told so. The
// tree: a marked file, another in a folder below it that a link beside the
// first leads to (the change then works in the folder the link led to), and
// a report log; on the file system as it is, and as one without nameless
// files or hard links.
TEST(InjectedFaults, EveryCallThatFailsAnywhereIsToldOrHarmless)
{
    const char* const names[] = {
        "open",     "create",      "read",     "pwrite",    "ftruncate", "fchown", "fchmod",
        "setxattr", "removexattr", "getxattr", "listxattr", "close",     "rename", "rename-new",
        "link",     "unlink",      "lseek",    "fdatasync", "fsync",     "syncfs", "fstat",
        "fstatfs",  "lstat",       "readlink", "mkdir",     "getdents",  "fcntl",  "access",
    };
    const std::string original = kBom + "<?php echo 1;\n";
    std::set<std::string> reached;
    for (const bool linkless : {false, true}) {
        for (const char* name : names) {
            for (int nth = 1;; ++nth) {
                SCOPED_TRACE(std::string(name) + " #" + std::to_string(nth) +
                             (linkless ? ", no hard links" : ""));
                TempDir dir;
                const std::string site = dir / "site";
                writeFile(site + "/a.php", original);
                writeFile(site + "/sub/b.php", original);
                ASSERT_EQ(::symlink("sub/b.php", (site + "/l.php").c_str()), 0);
                const std::unique_ptr<FaultyCalls> calls =
                    linkless ? std::make_unique<WithoutHardLinks>() : std::make_unique<FaultyCalls>();
                calls->fail(name, "", EIO, nth);
                FakeWindow window;
                window.services = fsys::posix::makePosixServices(*calls, fsys::FollowLinks::yes);
                window.dirName = site;
                window.report = true;
                const std::string shown = clickedThrough(window);
                if (calls->injected() == 0)
                    break; // no such call any more
                reached.insert(std::string(name) + (linkless ? ", no hard links" : ""));
                const bool told = !shown.empty() || !window.eventsOf("unreadable:").empty() ||
                                  !window.eventsOf("unreadable-folder:").empty() ||
                                  !window.eventsOf("failed:").empty();
                // b.php is changed as the link's, its backup beside the link, or,
                // where that change failed, under its own name.
                const std::vector<std::string> changed = window.eventsOf("changed:");
                for (const std::string folder : {"", "/sub"}) {
                    const std::string file = site + folder + (folder.empty() ? "/a.php" : "/b.php");
                    const std::string now = readFile(file);
                    ASSERT_TRUE(now == original || now == original.substr(3)) << file << " lost bytes";
                    bool backup = false;
                    bool toldChanged = false;
                    for (const std::string& place : {file, folder.empty() ? file : site + "/l.php"}) {
                        if (::access((place + ".backup.bak").c_str(), F_OK) == 0) {
                            backup = true;
                            EXPECT_EQ(readFile(place + ".backup.bak"), original) << "a backup is whole";
                        }
                        toldChanged =
                            toldChanged || std::find(changed.begin(), changed.end(), place) != changed.end();
                    }
                    if (now != original) {
                        EXPECT_TRUE(toldChanged) << file << " changed, not told as changed";
                    }
                    if (now == original) {
                        EXPECT_TRUE(told) << file << " kept its mark without a word";
                    } else if (!backup) {
                        EXPECT_TRUE(told || !window.eventsOf("skipped:").empty())
                            << file << " changed without its backup, without a word";
                    }
                    for (const std::string& entry : sorvane::testing::listDir(site + folder)) {
                        EXPECT_TRUE(entry == "a.php" || entry == "b.php" || entry == "sub" ||
                                    entry == "l.php" || entry == "report-sorvane.log" ||
                                    entry.find(".backup.bak") != std::string::npos)
                            << "left behind: " << entry;
                    }
                }
            }
        }
    }
    EXPECT_TRUE(reached.count("rename") && reached.count("rename-new, no hard links"))
        << "the sweep never reached the calls that name new files";
}

// A marked file that cannot be opened a second time, or read, for its change
// is told the same way with backups and without: the file, the system's
// reason, and the run's failure (or, going on, the file's); never a success.
TEST(InjectedFaults, AFileThatCannotBeReadForItsChangeIsToldWithOrWithoutBackups)
{
    struct Fault {
        const char* call;
        int nth;
        int error;
    };
    const Fault faults[] = {
        {"open", 2, EIO},    {"open", 2, ENOSPC}, {"open", 2, EDQUOT},
        {"open", 2, EACCES}, {"read", 2, EIO},    {"read", 2, EACCES},
    };
    const std::string original = kBom + "<?php echo 1;\n";
    for (const Fault& fault : faults) {
        for (const bool backup : {true, false}) {
            for (const bool keepGoing : {false, true}) {
                SCOPED_TRACE(std::string(fault.call) + " " + std::to_string(fault.nth) + " " +
                             fsys::systemMessage(fault.error) + (backup ? ", backup" : ", no backup") +
                             (keepGoing ? ", going on" : ""));
                TempDir dir;
                const std::string site = dir / "site";
                writeFile(site + "/a.php", original);
                FaultyCalls calls;
                calls.fail(fault.call, "/a.php", fault.error, fault.nth);
                FakeWindow window;
                window.services = fsys::posix::makePosixServices(calls, fsys::FollowLinks::yes);
                window.dirName = site;
                window.backup = backup;
                window.keepGoingAfterFailures = keepGoing;
                const std::string shown = clickedThrough(window);
                EXPECT_EQ(calls.injected(), 1);
                const std::string reason = site + "/a.php: " + fsys::systemMessage(fault.error) + ".";
                if (keepGoing) {
                    EXPECT_EQ(shown, "");
                    EXPECT_EQ(window.eventsOf("failed:"),
                              std::vector<std::string>{"Ошибка при обработке файла: " + site + "/a.php.\n" +
                                                       reason});
                } else {
                    EXPECT_EQ(shown, "Ошибка при обработке каталога: " + site + ".\n" + reason);
                }
                EXPECT_EQ(readFile(site + "/a.php"), original);
                EXPECT_EQ(sorvane::testing::listDir(site), std::vector<std::string>{"a.php"});
            }
        }
    }
}

// Calls that let a test change a file in the middle of the run's work on it:
// `then` runs once, just before the `nth` call `call` made for a file whose
// path ends with `subjectEnd` ("create" or "pwrite").
class ChangingCalls : public fsys::posix::PosixCalls {
public:
    ChangingCalls(std::string call, std::string subjectEnd, int nth, std::function<void()> then)
        : call_(std::move(call)), subjectEnd_(std::move(subjectEnd)), left_(nth), then_(std::move(then))
    {
    }
    int openAt(int dirFd, const char* name, int flags, mode_t mode, const std::string& subject) const override
    {
        if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE)
            reached("create", subject);
        return PosixCalls::openAt(dirFd, name, flags, mode, subject);
    }
    ssize_t pwrite(int fd, const char* data, size_t count, off_t at,
                   const std::string& subject) const override
    {
        reached("pwrite", subject);
        return PosixCalls::pwrite(fd, data, count, at, subject);
    }
    bool happened() const { return left_ == 0; }

private:
    void reached(const char* call, const std::string& subject) const
    {
        if (left_ > 0 && call_ == call && subject.size() >= subjectEnd_.size() &&
            subject.compare(subject.size() - subjectEnd_.size(), std::string::npos, subjectEnd_) == 0 &&
            --left_ == 0)
            then_();
    }

    std::string call_;
    std::string subjectEnd_;
    mutable int left_;
    std::function<void()> then_;
};

// Another writer changes a.php in place (the same inode) while the run
// copies it: the run must not put the old bytes back over that change. The
// file keeps the writer's bytes, no backup is left for a change that did not
// happen, and the run says which file and why.
TEST(InjectedFaults, AFileWrittenToWhileItIsCopiedKeepsTheNewBytes)
{
    const std::string small = kBom + "<?php echo 'old';\n";
    const std::string large = kBom + content(); // copied from the disk, not from memory
    const std::string written = "<?php echo 'new';\n";
    struct Writer {
        const char* what;
        const std::string& original;
        bool backup;
        const char* call; // the call before which the writer acts
        int nth;
        std::function<void(const std::string&)> change;
    };
    const auto truncateAndWrite = [&written](const std::string& path) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, written.data(), written.size()), static_cast<ssize_t>(written.size()));
        ::close(fd);
    };
    const auto truncateOnly = [](const std::string& path) { ASSERT_EQ(::truncate(path.c_str(), 0), 0); };
    const auto sameSizeOtherBytes = [](const std::string& path) {
        const int fd = ::open(path.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, "X", 1, 3), 1);
        ::close(fd);
    };
    const Writer cases[] = {
        {"cut and written before the rewrite's temporary file", small, true, "create", 2, truncateAndWrite},
        {"cut and written, no backup", small, false, "create", 1, truncateAndWrite},
        {"emptied half-way through a large rewrite", large, true, "pwrite", 5, truncateOnly},
        {"one byte overwritten, the size kept", small, false, "create", 1, sameSizeOtherBytes},
    };
    for (const Writer& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string site = dir / "site";
        const std::string path = site + "/a.php";
        writeFile(path, c.original);
        std::string expected;
        ChangingCalls calls(c.call, "/a.php", c.nth, [&] {
            c.change(path);
            expected = readFile(path);
        });
        FakeWindow window;
        window.services = fsys::posix::makePosixServices(calls, fsys::FollowLinks::yes);
        window.dirName = site;
        window.backup = c.backup;
        const std::string shown = clickedThrough(window);
        ASSERT_TRUE(calls.happened());
        EXPECT_EQ(shown, "Ошибка при обработке каталога: " + site + ".\n" + path + ": " +
                             fsys::systemMessage(EAGAIN) + ".");
        EXPECT_EQ(readFile(path), expected);
        EXPECT_EQ(sorvane::testing::listDir(site), std::vector<std::string>{"a.php"});
    }
}

// Watches a run and shows nothing.
class QuietObserver : public run::RunObserver {
public:
    void setStatus(const std::string&) override {}
};

// Every name a run gives (a rewrite, a backup, a restore, the report log) is
// given to a file whose data was written out to the disk after its last
// write, and its folder is written out after the name: a power cut leaves
// each name with the old file or the whole new one.
TEST(InjectedFaults, EveryNameIsGivenToDataWrittenOut)
{
    TempDir dir;
    const std::string site = dir / "site";
    writeFile(site + "/a.php", kBom + "<?php echo 1;\n");
    writeFile(site + "/big.php", kBom + content()); // copied from the disk in three writes
    writeFile(site + "/sub/c.php", kBom + kBom + "<?php echo 3;\n");
    FaultyCalls calls;
    FakeWindow window;
    window.services = fsys::posix::makePosixServices(calls, fsys::FollowLinks::yes);
    window.dirName = site;
    window.report = true;
    window::searchBtnClick(window);
    // The backups given back: the restore's rewrites.
    run::RunSetup setup;
    setup.paths = {{site, run::PathKind::tree}};
    setup.mode = run::RunMode::restore;
    QuietObserver observer;
    run::RunSummary summary;
    run::processPaths(*window.services, setup, observer, summary);
    ASSERT_EQ(summary.backups, 3u);

    const std::vector<FaultyCalls::Made> made = calls.made();
    std::vector<std::string> named;
    for (std::size_t i = 0; i < made.size(); ++i) {
        const FaultyCalls::Made& m = made[i];
        if ((m.call != "link" && m.call != "rename") || fsys::isTemporaryName(m.name))
            continue;
        SCOPED_TRACE(m.call + " to " + m.name + " for " + m.subject);
        named.push_back(m.name);
        bool synced = false;
        for (std::size_t j = i; j-- > 0 && !synced;) {
            synced = made[j].call == "syncfs"; // the whole file system
            if (synced || made[j].file != m.file)
                continue;
            if (made[j].call == "pwrite" || made[j].call == "ftruncate")
                break;
            synced = made[j].call == "fdatasync";
        }
        EXPECT_TRUE(synced) << "data not written out since its last write";
        // A folder is written out by its fsync, or with its whole file system.
        const auto writesOut = [&m](const FaultyCalls::Made& later) {
            return (later.call == "fsync" && later.file == m.folder) || later.call == "syncfs";
        };
        const bool folderSynced =
            std::any_of(made.begin() + static_cast<std::ptrdiff_t>(i), made.end(), writesOut);
        EXPECT_TRUE(folderSynced) << "folder not written out after the name";
        // A backup's name is written out before its file is renamed over.
        const auto renamed = std::find_if(made.begin() + static_cast<std::ptrdiff_t>(i), made.end(),
                                          [&m](const FaultyCalls::Made& later) {
                                              return later.call == "rename" && later.subject == m.subject &&
                                                     !fsys::isTemporaryName(later.name);
                                          });
        if (m.call == "link" && renamed != made.end()) {
            EXPECT_TRUE(std::any_of(made.begin() + static_cast<std::ptrdiff_t>(i), renamed, writesOut))
                << "the backup's folder not written out before its file is renamed over";
        }
    }
    std::sort(named.begin(), named.end());
    // Three rewrites, three backups, the log, the three restores.
    EXPECT_EQ(named, (std::vector<std::string>{"a.php", "a.php", "a.php.backup.bak", "big.php", "big.php",
                                               "big.php.backup.bak", "c.php", "c.php", "c.php.backup.bak",
                                               "report-sorvane.log"}));
    // The log's lines, written after its name, are written out before it is closed.
    const auto lastLogWrite = std::find_if(made.rbegin(), made.rend(), [&site](const FaultyCalls::Made& m) {
        return m.call == "pwrite" && m.subject == site + "/report-sorvane.log";
    });
    ASSERT_NE(lastLogWrite, made.rend());
    EXPECT_TRUE(std::any_of(made.rbegin(), lastLogWrite, [&lastLogWrite](const FaultyCalls::Made& m) {
        return m.call == "fdatasync" && m.file == lastLogWrite->file;
    }));
}

// The changes of a tree wait in a batch whose new files are written out
// together: when that fails, every file of the batch fails, each told with
// the reason (going on), nothing of them named, no backup left. When the
// folder cannot be written out after the renames, every file of the batch
// is changed, with its backup: each is told as changed (its event, its log
// line, its count), then as failed (going on), or the first failure ends
// the run once all are told.
TEST(InjectedFaults, ABatchNotWrittenOutFailsEachOfItsFiles)
{
    struct Row {
        const char* what;
        const char* call;
        int nth; // of the calls for a.php, the first file of the batch
        bool keepGoing;
        bool renamed;
    };
    const Row rows[] = {
        {"the data, going on", "syncfs", 1, true, false},
        {"the data", "syncfs", 1, false, false},
        {"the folder after the renames, going on", "fsync", 2, true, true},
        {"the folder after the renames", "fsync", 2, false, true},
    };
    const std::string original = kBom + "<?php echo 1;\n";
    const std::vector<std::string> names{"a.php", "b.php", "c.php"};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TempDir dir;
        const std::string site = dir / "site";
        for (const std::string& name : names)
            writeFile(site + "/" + name, original);
        FaultyCalls calls;
        calls.fail(row.call, "/a.php", EIO, row.nth);
        FakeWindow window;
        window.services = fsys::posix::makePosixServices(calls, fsys::FollowLinks::yes);
        window.dirName = site;
        window.report = true;
        window.keepGoingAfterFailures = row.keepGoing;
        const std::string shown = clickedThrough(window);
        EXPECT_EQ(calls.injected(), 1);
        const std::string reason = fsys::systemMessage(EIO);
        std::vector<std::string> failed;
        std::vector<std::string> changed;
        std::vector<std::string> entries{"report-sorvane.log"};
        std::string logged;
        for (const std::string& name : names) {
            const std::string path = site + "/" + name;
            EXPECT_EQ(readFile(path), row.renamed ? original.substr(3) : original) << name;
            entries.push_back(name);
            const std::string error =
                "Ошибка при обработке файла: " + path + ".\n" + path + ": " + reason + ".";
            if (row.keepGoing)
                failed.push_back(error);
            if (row.renamed) {
                changed.push_back(path);
                entries.push_back(name + ".backup.bak");
                EXPECT_EQ(readFile(path + ".backup.bak"), original);
                logged += "Удаляем BOM из файла: " + path + "\r\n";
            }
            if (row.keepGoing)
                logged += "Ошибка при обработке файла: " + path + ". " + path + ": " + reason + ".\r\n";
        }
        if (!row.keepGoing)
            logged += "Ошибка при обработке каталога: " + site + ". " + site + "/a.php: " + reason + ".\r\n";
        else
            logged += std::string(text::kReportSeparator) + "\r\n" +
                      text::finalText(row.renamed ? 3 : 0, text::In::sourceLanguage) + "\r\n";
        EXPECT_EQ(shown, row.keepGoing ? ""
                                       : "Ошибка при обработке каталога: " + site + ".\n" + site +
                                             "/a.php: " + reason + ".");
        EXPECT_EQ(window.eventsOf("failed:"), failed);
        EXPECT_EQ(window.eventsOf("changed:"), changed);
        std::sort(entries.begin(), entries.end());
        EXPECT_EQ(sorvane::testing::listDir(site), entries)
            << "no backup but of a file changed, no temporary file";
        const std::string log = readFile(site + "/report-sorvane.log");
        const std::string header =
            text::foundText(3, 1, text::In::sourceLanguage) + "\r\n" + text::kReportSeparator + "\r\n";
        EXPECT_EQ(log, text::toCp1251(header + logged));
    }
}

// A named file renamed over whose folder cannot be written out is changed
// all the same: it is told as changed, with its backup kept, then as the
// file that failed, going on or ending the run.
TEST(InjectedFaults, ANamedFileWhoseFolderIsNotWrittenOutIsToldChangedThenFailed)
{
    const std::string original = kBom + "<?php echo 1;\n";
    for (const bool keepGoing : {false, true}) {
        SCOPED_TRACE(keepGoing ? "going on" : "ending the run");
        TempDir dir;
        const std::string file = dir / "a.php";
        writeFile(file, original);
        FaultyCalls calls;
        calls.fail("fsync", "/a.php", EIO, 2); // after the backup's, the folder after the rename
        FakeWindow window;
        window.services = fsys::posix::makePosixServices(calls, fsys::FollowLinks::yes);
        window.fileName = file;
        window.keepGoingAfterFailures = keepGoing;
        const std::string shown = clickedThrough(window);
        EXPECT_EQ(calls.injected(), 1);
        const std::string error =
            "Ошибка при обработке файла: " + file + ".\n" + file + ": " + fsys::systemMessage(EIO) + ".";
        EXPECT_EQ(shown, keepGoing ? "" : error);
        EXPECT_EQ(window.eventsOf("failed:"),
                  keepGoing ? std::vector<std::string>{error} : std::vector<std::string>());
        EXPECT_EQ(window.eventsOf("changed:"), std::vector<std::string>{file});
        EXPECT_EQ(readFile(file), original.substr(3));
        EXPECT_EQ(readFile(file + ".backup.bak"), original);
    }
}

// The run of `setup` through `calls`: its failure as the window shows it, or
// nothing.
std::string runThrough(const FaultyCalls& calls, const run::RunSetup& setup)
{
    const std::unique_ptr<fsys::FileServices> services =
        fsys::posix::makePosixServices(calls, fsys::FollowLinks::yes);
    QuietObserver observer;
    run::RunSummary summary;
    try {
        run::processPaths(*services, setup, observer, summary);
    } catch (const run::RunError& error) {
        return run::errorBoxText(error);
    }
    return "";
}

// runThrough over the tree `site` in `mode`.
std::string runOverTree(const FaultyCalls& calls, const std::string& site, run::RunMode mode)
{
    run::RunSetup setup;
    setup.paths = {{site, run::PathKind::tree}};
    setup.mode = mode;
    return runThrough(calls, setup);
}

// A backup left by an earlier run that ended before its rewrite, taken
// again for its bytes, is written out, its data and its name, before its
// file is renamed over, as a new backup is: beside the file or in a backup
// folder, for a named file and for a tree's.
TEST(InjectedFaults, AnEarlierBackupTakenAgainIsWrittenOutBeforeTheRename)
{
    struct Row {
        const char* what;
        bool tree;
        bool backupDir;
    };
    const Row rows[] = {
        {"a named file, beside it", false, false},
        {"a named file, in a backup folder", false, true},
        {"a tree's file, beside it", true, false},
        {"a tree's file, in a backup folder", true, true},
    };
    const std::string original = kBom + "<?php echo 1;\n";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TempDir dir;
        const std::string site = dir / "site";
        const std::string file = site + "/a.php";
        writeFile(file, original);
        run::RunSetup setup;
        setup.paths = {{row.tree ? site : file, row.tree ? run::PathKind::tree : run::PathKind::file}};
        if (row.backupDir)
            setup.backupDir = dir / "backups";
        // The earlier run: its backup made, the file's bytes then as before
        // the rewrite.
        ASSERT_EQ(runThrough(FaultyCalls(), setup), "");
        writeFile(file, original);
        std::string backup = file + ".backup.bak";
        if (row.backupDir) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(setup.backupDir)) {
                if (entry.is_regular_file())
                    backup = entry.path().string();
            }
        }
        ASSERT_EQ(readFile(backup), original);
        struct stat backupSt;
        struct stat folderSt;
        ASSERT_EQ(::stat(backup.c_str(), &backupSt), 0);
        ASSERT_EQ(::stat(std::filesystem::path(backup).parent_path().c_str(), &folderSt), 0);

        FaultyCalls calls;
        EXPECT_EQ(runThrough(calls, setup), "");
        EXPECT_EQ(readFile(file), original.substr(3));
        EXPECT_EQ(readFile(backup), original);
        const std::vector<FaultyCalls::Made> made = calls.made();
        const auto renamed = std::find_if(made.begin(), made.end(), [](const FaultyCalls::Made& m) {
            return m.call == "rename" && m.name == "a.php";
        });
        ASSERT_NE(renamed, made.end());
        EXPECT_TRUE(std::any_of(made.begin(), renamed, [&backupSt](const FaultyCalls::Made& m) {
            return m.call == "syncfs" || (m.call == "fdatasync" && m.file == backupSt.st_ino);
        })) << "the backup's data not written out before its file is renamed over";
        EXPECT_TRUE(std::any_of(made.begin(), renamed, [&folderSt](const FaultyCalls::Made& m) {
            return m.call == "syncfs" || (m.call == "fsync" && m.file == folderSt.st_ino);
        })) << "the backup's folder not written out before its file is renamed over";
    }
}

// An earlier backup taken again that cannot be written out (its data or its
// folder) is no backup this change can count on: the file is changed, told
// as changed without a new backup, and the earlier backup stays as it was.
TEST(InjectedFaults, AnEarlierBackupThatCannotBeWrittenOutIsToldAsNoNewBackup)
{
    const std::string original = kBom + "<?php echo 1;\n";
    for (const char* call : {"fdatasync", "fsync"}) {
        SCOPED_TRACE(call);
        TempDir dir;
        const std::string file = dir / "a.php";
        writeFile(file, original);
        writeFile(file + ".backup.bak", original);
        FaultyCalls calls;
        calls.fail(call, "/a.php", EIO);
        FakeWindow window;
        window.services = fsys::posix::makePosixServices(calls, fsys::FollowLinks::yes);
        window.fileName = file;
        EXPECT_EQ(clickedThrough(window), "");
        EXPECT_EQ(calls.injected(), 1);
        EXPECT_EQ(window.eventsOf("skipped:"),
                  std::vector<std::string>{"Новая копия не создана: " + file +
                                           ".backup.bak: " + fsys::systemMessage(EIO)});
        EXPECT_EQ(readFile(file), original.substr(3));
        EXPECT_EQ(readFile(file + ".backup.bak"), original);
    }
}

// A backup that cannot be opened, looked at or read, or a file it cannot be
// compared with, is neither removed nor given back, nor passed over as "not
// a backup"; a restore whose new file cannot be written out gives nothing
// back. Each time the file keeps its bytes, the backup stays, and the run
// names the file that failed and the reason. A restore whose folder cannot
// be written out after the rename is told the same way, the bytes given back.
TEST(InjectedFaults, ABackupThatCannotBeComparedOrGivenBackIsTold)
{
    struct Step {
        const char* what;
        run::RunMode mode;
        const char* call;
        const char* subject;
        bool restored;
    };
    const Step cases[] = {
        {"removing: the backup's open", run::RunMode::removeBackups, "open", "/a.php.backup.bak", false},
        {"removing: the backup's look", run::RunMode::removeBackups, "fstat", "/a.php.backup.bak", false},
        {"removing: the backup's read", run::RunMode::removeBackups, "read", "/a.php.backup.bak", false},
        {"removing: the file's read", run::RunMode::removeBackups, "read", "/a.php", false},
        {"restoring: the backup's read", run::RunMode::restore, "read", "/a.php.backup.bak", false},
        {"restoring: the file's read", run::RunMode::restore, "read", "/a.php", false},
        {"restoring: the copy rewound", run::RunMode::restore, "lseek", "/a.php", false},
        {"restoring: the data written out", run::RunMode::restore, "fdatasync", "/a.php", false},
        {"restoring: the folder written out", run::RunMode::restore, "fsync", "/a.php", true},
    };
    const std::string original = kBom + "<?php echo 1;\n";
    for (const Step& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string site = dir / "site";
        writeFile(site + "/a.php", original.substr(3));
        writeFile(site + "/a.php.backup.bak", original);
        FaultyCalls calls;
        calls.fail(c.call, c.subject, EIO);
        const std::string shown = runOverTree(calls, site, c.mode);
        EXPECT_EQ(calls.injected(), 1);
        EXPECT_EQ(shown, "Ошибка при обработке каталога: " + site + ".\n" + site + c.subject + ": " +
                             fsys::systemMessage(EIO) + ".");
        EXPECT_EQ(readFile(site + "/a.php"), c.restored ? original : original.substr(3));
        EXPECT_EQ(readFile(site + "/a.php.backup.bak"), original);
        EXPECT_EQ(sorvane::testing::listDir(site), (std::vector<std::string>{"a.php", "a.php.backup.bak"}));
    }
}

// Where the file system has no hard links, a backup is named by a rename
// that replaces nothing: named so, it is whole, and no temporary name
// stays; when that rename fails, the file is changed without it and told
// so. For a named file and for a tree's.
TEST(InjectedFaults, WithoutHardLinksABackupIsNamedByARenameThatReplacesNothing)
{
    const std::string original = kBom + "<?php echo 1;\n";
    for (const bool tree : {false, true}) {
        for (const bool fails : {false, true}) {
            SCOPED_TRACE(std::string(tree ? "a tree's file" : "a named file") + (fails ? ", failing" : ""));
            TempDir dir;
            const std::string site = dir / "site";
            const std::string file = site + "/a.php";
            writeFile(file, original);
            WithoutHardLinks calls;
            if (fails)
                calls.fail("rename-new", "/a.php", EIO);
            FakeWindow window;
            window.services = fsys::posix::makePosixServices(calls, fsys::FollowLinks::yes);
            (tree ? window.dirName : window.fileName) = tree ? site : file;
            EXPECT_EQ(clickedThrough(window), "");
            EXPECT_EQ(calls.injected(), fails ? 1 : 0);
            EXPECT_EQ(readFile(file), original.substr(3));
            EXPECT_EQ(window.eventsOf("skipped:"),
                      (fails ? std::vector<std::string>{"Новая копия не создана: " + file +
                                                        ".backup.bak: " + fsys::systemMessage(EIO)}
                             : std::vector<std::string>()));
            EXPECT_EQ(sorvane::testing::listDir(site),
                      (fails ? std::vector<std::string>{"a.php"}
                             : std::vector<std::string>{"a.php", "a.php.backup.bak"}));
            if (!fails) {
                EXPECT_EQ(readFile(file + ".backup.bak"), original);
            }
        }
    }
}

// Run by an unprivileged user, the run asks whether that user may write a
// marked file, or the report log it replaces: when that question fails,
// the run ends with the file and the reason, before the file or the log
// is changed. Run as nobody, over nobody's tree.
TEST(InjectedFaults, AWriteAccessThatCannotBeAskedIsTold)
{
    struct Row {
        const char* what;
        const char* subject;
        bool report;
    };
    const Row rows[] = {
        {"a marked file's", "/a.php", false},
        {"an earlier report log's", "/report-sorvane.log", true},
    };
    const std::string original = kBom + "<?php echo 1;\n";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TempDir dir;
        ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
        const std::string site = dir / "site";
        writeFile(site + "/a.php", original);
        writeFile(site + "/report-sorvane.log", "an earlier run's");
        for (const std::string& path : {site, site + "/a.php", site + "/report-sorvane.log"})
            ASSERT_EQ(::chown(path.c_str(), kNobody, kNogroup), 0);
        int out[2];
        ASSERT_EQ(::pipe(out), 0);
        const int injected = runAsNobody([&] {
            ::close(out[0]);
            FaultyCalls calls;
            calls.fail("access", row.subject, EIO);
            FakeWindow window;
            window.services = fsys::posix::makePosixServices(calls, fsys::FollowLinks::yes);
            window.dirName = site;
            window.report = row.report;
            const std::string shown = clickedThrough(window);
            const bool written =
                ::write(out[1], shown.data(), shown.size()) == static_cast<ssize_t>(shown.size());
            return written ? calls.injected() : 100;
        });
        ::close(out[1]);
        std::string shown;
        char buffer[512];
        for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) > 0;)
            shown.append(buffer, static_cast<std::size_t>(got));
        ::close(out[0]);
        EXPECT_EQ(injected, 1) << "the fault was never reached";
        EXPECT_EQ(shown, "Ошибка при обработке каталога: " + site + ".\n" + site + row.subject + ": " +
                             fsys::systemMessage(EIO) + ".");
        EXPECT_EQ(readFile(site + "/a.php"), original);
        EXPECT_EQ(readFile(site + "/report-sorvane.log"), "an earlier run's");
        EXPECT_EQ(sorvane::testing::listDir(site), (std::vector<std::string>{"a.php", "report-sorvane.log"}));
    }
}

// A sparse file whose holes cannot be found (the file system answers no
// question about them) is copied byte for byte: its backup and its rewrite
// lose nothing.
TEST(InjectedFaults, ASparseFileWhoseHolesCannotBeFoundIsCopiedWhole)
{
    TempDir dir;
    const std::string site = dir / "site";
    const std::string head = kBom + "<?php echo 1;\n";
    writeFile(site + "/a.php", head);
    const std::string tail = "echo 2;\n";
    {
        const int fd = ::open((site + "/a.php").c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, tail.data(), tail.size(), 4 << 20), static_cast<ssize_t>(tail.size()));
        ::close(fd);
    }
    const std::string original = readFile(site + "/a.php");
    FaultyCalls calls;
    calls.fail("lseek", "/a.php", EINVAL, 1, 1000);
    FakeWindow window;
    window.services = fsys::posix::makePosixServices(calls, fsys::FollowLinks::yes);
    window.dirName = site;
    window::searchBtnClick(window);
    EXPECT_GT(calls.injected(), 0);
    EXPECT_EQ(readFile(site + "/a.php"), original.substr(3));
    EXPECT_EQ(readFile(site + "/a.php.backup.bak"), original);
}

} // namespace
} // namespace sorvane::robustness

namespace sorvane::robustness {
namespace {

// Each look the run takes on its way to a name (the named folder, an entry
// of the tree, a link's text, the identity of a link's owner) fails once:
// the run tells the folder and the reason, and what could be looked at is
// still done. The tree: a.php, marked; l.php, root's link to it; and
// nobody's link nb to nobody's folder, followed as nobody.
TEST(InjectedFaults, EveryLookOnTheWayThatFailsIsTold)
{
    struct Look {
        const char* what;
        const char* call;
        const char* subject;
        int error;
        bool runFails;      // the directory error; otherwise a folder is told as not read
        const char* folder; // the folder told, below the site
    };
    const Look looks[] = {
        {"the named folder's kind", "fstat", "/site", EIO, true, ""},
        {"the named folder, opened", "lstat", "/site", EIO, true, ""},
        {"the named folder's file system", "fstatfs", "/site", EIO, true, ""},
        {"the named folder's open mode", "fcntl", "/site", EIO, true, ""},
        {"an entry that is a link", "lstat", "l.php", EIO, false, ""},
        {"a link's text", "readlink", "l.php", EIO, false, ""},
        {"the identity of a link's owner", "identity", "", ENOMEM, false, ""},
        {"a folder of the tree, opened", "open", "sub", EIO, false, "/sub"},
        {"a folder of the tree, looked at", "fstat", "sub", EIO, false, "/sub"},
        {"a folder of the tree, its entries read", "getdents", "sub", EIO, false, "/sub"},
        {"a folder of the tree, opened for reading", "open", "sub", EMFILE, true, "/sub"},
    };
    const std::string original = kBom + "<?php echo 1;\n";
    for (const Look& look : looks) {
        SCOPED_TRACE(look.what);
        TempDir dir;
        const std::string site = dir / "site";
        writeFile(site + "/a.php", original);
        writeFile(site + "/sub/b.php", original);
        ASSERT_EQ(::symlink("a.php", (site + "/l.php").c_str()), 0);
        writeFile(dir / "nbdir/nb.php", original);
        ASSERT_EQ(::chown((dir / "nbdir").c_str(), kNobody, kNogroup), 0);
        ASSERT_EQ(::chown((dir / "nbdir/nb.php").c_str(), kNobody, kNogroup), 0);
        ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
        ASSERT_EQ(::symlink((dir / "nbdir").c_str(), (site + "/nb").c_str()), 0);
        ASSERT_EQ(::lchown((site + "/nb").c_str(), kNobody, kNogroup), 0);

        FaultyCalls calls;
        calls.fail(look.call, look.subject, look.error);
        FakeWindow window;
        window.services = fsys::posix::makePosixServices(calls, fsys::FollowLinks::yes);
        window.dirName = site;
        const std::string shown = clickedThrough(window);
        EXPECT_EQ(calls.injected(), 1) << "the fault was never reached";
        const std::string reason = fsys::systemMessage(look.error);
        if (look.runFails) {
            EXPECT_EQ(shown, "Ошибка при обработке каталога: " + site + ".\n" + site + look.folder + ": " +
                                 reason + ".");
            EXPECT_EQ(readFile(site + "/a.php"), original);
        } else {
            EXPECT_EQ(shown, "");
            EXPECT_EQ(window.eventsOf("unreadable-folder:"),
                      std::vector<std::string>{site + look.folder + ": " + reason});
            EXPECT_EQ(readFile(site + "/a.php"), original.substr(3)) << "what could be looked at is done";
            EXPECT_EQ(readFile(site + "/sub/b.php"), *look.folder ? original : original.substr(3));
        }
    }
}

// The way to the backup folder: each look or step on it fails once, and the
// backup folder is refused with that reason before anything is made.
TEST(InjectedFaults, EveryStepOnTheWayToTheBackupFolderThatFailsIsItsReason)
{
    struct Step {
        const char* what;
        const char* call;
        int nth;
    };
    const Step steps[] = {
        {"a folder on the way, looked at", "fstat", 1}, {"an entry on the way, looked at", "lstat", 1},
        {"the link on the way, read", "readlink", 1},   {"the backup folder, made", "mkdir", 1},
        {"the backup folder made, opened", "open", 1},  {"the backup folder made, its mode", "fchmod", 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        TempDir dir;
        sorvane::testing::makeDirs(dir / "real");
        ASSERT_EQ(::symlink((dir / "real").c_str(), (dir / "way").c_str()), 0);
        const std::string path = dir / "way/backups";
        FaultyCalls calls;
        calls.fail(step.call, path, EIO, step.nth);
        const auto services = fsys::posix::makePosixServices(calls, fsys::FollowLinks::yes);
        const fsys::BackupDirOpened opened = services->openBackupDir(path);
        EXPECT_EQ(calls.injected(), 1) << "the fault was never reached";
        EXPECT_FALSE(opened.dir);
        EXPECT_EQ(opened.whyNot, EIO);
        EXPECT_EQ(opened.refusal, fsys::BackupDirRefusal::none);
        if (std::string(step.call) != "open" && std::string(step.call) != "fchmod") {
            EXPECT_EQ(sorvane::testing::listDir(dir / "real"), std::vector<std::string>());
        }
    }
}

} // namespace
} // namespace sorvane::robustness
