// The new files a run makes (the rewrite and the backup) are watched at every
// system call made on them while they are being made: a double of the calls
// looks at the new file before and after each one. No one but the runner may
// at any moment do more with it than with the old file, whatever group a new
// file gets first (the runner's, or a set-group-ID folder's).

#include <gtest/gtest.h>

#include <cerrno>
#include <mutex>
#include <set>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fsys/posix/services.h"
#include "window/processing_run.h"
#include "support/fake_window.h"
#include "shared.h"
#include "support/temp_dir.h"

namespace sorvane::robustness {
namespace {

using sorvane::testing::FakeWindow;

struct Seen {
    uid_t owner;
    gid_t group;
    mode_t mode;
};

class WatchingCalls : public fsys::posix::PosixCalls {
public:
    std::vector<Seen> seen() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_;
    }

    int openAt(int dirFd, const char* name, int flags, mode_t mode, const std::string& subject) const override
    {
        const int fd = PosixCalls::openAt(dirFd, name, flags, mode, subject);
        if (fd >= 0 && ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE)) {
            std::lock_guard<std::mutex> lock(mutex_);
            made_.insert(fd);
        }
        look(fd);
        return fd;
    }
    ssize_t pwrite(int fd, const char* data, size_t count, off_t at,
                   const std::string& subject) const override
    {
        return around(fd, [&] { return PosixCalls::pwrite(fd, data, count, at, subject); });
    }
    int ftruncate(int fd, off_t size, const std::string& subject) const override
    {
        return around(fd, [&] { return PosixCalls::ftruncate(fd, size, subject); });
    }
    int fchown(int fd, uid_t owner, gid_t group, const std::string& subject) const override
    {
        return around(fd, [&] { return PosixCalls::fchown(fd, owner, group, subject); });
    }
    int fchmod(int fd, mode_t mode, const std::string& subject) const override
    {
        return around(fd, [&] { return PosixCalls::fchmod(fd, mode, subject); });
    }
    int fsetxattr(int fd, const char* name, const void* value, size_t size,
                  const std::string& subject) const override
    {
        return around(fd, [&] { return PosixCalls::fsetxattr(fd, name, value, size, subject); });
    }
    int fremovexattr(int fd, const char* name, const std::string& subject) const override
    {
        return around(fd, [&] { return PosixCalls::fremovexattr(fd, name, subject); });
    }
    int futimens(int fd, const struct timespec times[2], const std::string& subject) const override
    {
        return around(fd, [&] { return PosixCalls::futimens(fd, times, subject); });
    }
    int close(int fd, const std::string& subject) const override
    {
        look(fd);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            made_.erase(fd);
        }
        return PosixCalls::close(fd, subject);
    }

private:
    template <typename Call> auto around(int fd, Call call) const -> decltype(call())
    {
        look(fd);
        const auto result = call();
        const int error = errno;
        look(fd);
        errno = error;
        return result;
    }

    void look(int fd) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        struct stat st;
        if (made_.count(fd) && ::fstat(fd, &st) == 0)
            seen_.push_back({st.st_uid, st.st_gid, static_cast<mode_t>(st.st_mode & 07777)});
    }

    mutable std::mutex mutex_;
    mutable std::set<int> made_;
    mutable std::vector<Seen> seen_;
};

// Whether the new file, as seen, lets someone other than the runner (root)
// do more than the old file let them: the members of its group, counted
// among the others of the old file unless its group is the old one; everyone
// else, who may belong to the old group; a set-ID bit on anything but the old
// owner's and group's file. The old owner may change their own file's mode
// anyway and is left out.
bool widens(const Seen& now, uid_t owner, gid_t group, mode_t mode)
{
    const mode_t oldGroup = (mode >> 3) & 07;
    const mode_t oldOther = mode & 07;
    const bool sameGroup = now.group == group;
    const mode_t groupMay = sameGroup ? oldGroup : oldOther;
    const mode_t otherMay = sameGroup ? oldOther : oldOther & oldGroup;
    if ((((now.mode >> 3) & 07) & ~groupMay) != 0 || ((now.mode & 07) & ~otherMay) != 0)
        return true;
    if ((now.mode & 06000) != 0 && (now.owner != owner || now.group != group))
        return true;
    return now.owner != 0 && now.owner != owner;
}

struct Case {
    const char* what;
    uid_t owner;
    gid_t group;
    mode_t mode;
    bool setGroupFolder; // the folder is nogroup's, set-group-ID
};

const Case kCases[] = {
    {"root's, read by all", 0, 0, 0644, false},
    {"another user's, read by all", kNobody, kNogroup, 0644, false},
    {"others may read, the group may not", kNobody, kNogroup, 0604, false},
    {"root's, others may read, nogroup may not", 0, kNogroup, 0604, false},
    {"the group may write", kNobody, kNogroup, 0664, false},
    {"the group may read, others nothing", kNobody, 0, 0640, false},
    {"all may write", kNobody, kNogroup, 0666, false},
    {"set-user-ID", kNobody, kNogroup, 04755, false},
    {"set-group-ID, root's", 0, 0, 02750, false},
    {"root's in a set-group-ID folder of nogroup", 0, 0, 0640, true},
    {"another user's in a set-group-ID folder of nogroup", kNobody, 0, 0660, true},
};

TEST(NewFileAccess, NoStepOfTheRewriteOrTheBackupWidensAccess)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: the files are given to another user";
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string site = dir / "site";
        writeFile(site + "/a.php", kBom + "<?php echo 1;\n");
        if (c.setGroupFolder) {
            ASSERT_EQ(::chown(site.c_str(), 0, kNogroup), 0);
            ASSERT_EQ(::chmod(site.c_str(), 02755), 0);
        }
        const std::string file = site + "/a.php";
        ASSERT_EQ(::chown(file.c_str(), c.owner, c.group), 0);
        ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);

        WatchingCalls calls;
        FakeWindow window;
        window.services = fsys::posix::makePosixServices(calls, fsys::FollowLinks::yes);
        window.dirName = site;
        window::searchBtnClick(window);

        EXPECT_EQ(readFile(file), "<?php echo 1;\n");
        struct stat st;
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, c.owner);
        EXPECT_EQ(st.st_gid, c.group);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        const std::vector<Seen> seen = calls.seen();
        EXPECT_FALSE(seen.empty()) << "the new files were never looked at";
        for (const Seen& now : seen)
            EXPECT_FALSE(widens(now, c.owner, c.group, c.mode))
                << "owner " << now.owner << ", group " << now.group << ", mode " << std::oct << now.mode;
    }
}

} // namespace
} // namespace sorvane::robustness
