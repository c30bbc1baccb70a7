#include "fsys/posix/acting_as.h"

#include "fsys/posix/calls.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace sorvane::fsys::posix {

namespace {

thread_local uid_t actor = kNoActor;

// The group a user without an entry in the user database gets: the
// kernel's overflow group, which grants nothing on a well-kept system.
constexpr gid_t kOverflowGroup = 65534;

struct Identity {
    gid_t group = kOverflowGroup;
    std::vector<gid_t> groups;
};

// The primary group and the groups of `uid`, asked once per run.
const Identity& identityOf(uid_t uid)
{
    static std::mutex mutex;
    static std::map<uid_t, Identity> known;
    std::lock_guard<std::mutex> lock(mutex);
    const auto found = known.find(uid);
    if (found != known.end())
        return found->second;
    Identity identity;
    std::vector<char> buffer(16384);
    struct passwd entry;
    struct passwd* result = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &result) == 0 && result) {
        identity.group = entry.pw_gid;
        int count = 64;
        for (int attempt = 0; attempt < 8; ++attempt) {
            identity.groups.resize(static_cast<std::size_t>(count));
            int got = count;
            if (::getgrouplist(entry.pw_name, entry.pw_gid, identity.groups.data(), &got) >= 0) {
                identity.groups.resize(static_cast<std::size_t>(got));
                break;
            }
            count = got > count ? got : count * 2;
            identity.groups.clear();
        }
    }
    return known.emplace(uid, std::move(identity)).first->second;
}

// The runner's own groups, to take back afterwards.
const std::vector<gid_t>& runnersGroups()
{
    static const std::vector<gid_t> groups = [] {
        std::vector<gid_t> list(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
        const int got = ::getgroups(static_cast<int>(list.size()), list.data());
        list.resize(static_cast<std::size_t>(std::max(got, 0)));
        return list;
    }();
    return groups;
}

} // namespace

uid_t currentActor()
{
    return actor;
}

ActingAs::ActingAs(const PosixCalls& calls, uid_t who, uid_t runner) : calls_(calls), previous_(actor)
{
    if (who == kNoActor || who == actor)
        return;
    actor = who;
    if (runner != 0 || who == 0)
        return;
    runnersGroups();
    const Identity& identity = identityOf(who);
    switched_ = true;
    ok_ = calls_.setThreadIdentity(who, identity.group, identity.groups, std::string()) == 0;
    if (!ok_)
        error_ = errno;
}

ActingAs::~ActingAs()
{
    if (switched_) {
        // Back to the identity before; one that cannot be taken back would
        // leave this thread with another user's rights or without root's,
        // which no run may go on with.
        bool back;
        if (previous_ == kNoActor || previous_ == 0) {
            back = calls_.setThreadIdentity(0, ::getegid(), runnersGroups(), std::string()) == 0;
        } else {
            const Identity& identity = identityOf(previous_);
            back = calls_.setThreadIdentity(previous_, identity.group, identity.groups, std::string()) == 0;
        }
        if (!back)
            ::abort();
    }
    actor = previous_;
}

} // namespace sorvane::fsys::posix
