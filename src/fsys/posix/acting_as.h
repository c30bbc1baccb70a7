#pragma once

// Following a user's link as that user. A link is followed only as far as
// its owner could follow it: while the run resolves the text of user X's
// link, the thread looks up names with X's file-system identity (fsuid, fsgid
// and X's groups, set for this thread alone), so the system's own permission
// checks, ACLs included, refuse every step that X could not take. Only root
// can take another identity; any other runner reaches nothing that it could
// not reach itself, and resolves as itself.

#include <sys/types.h>

namespace sorvane::fsys::posix {

// No user: names are resolved as the runner.
inline constexpr uid_t kNoActor = static_cast<uid_t>(-1);

// The user this thread resolves names for now, or kNoActor.
uid_t currentActor();

class PosixCalls;

// Resolves names as `actor` for as long as it lives (kNoActor: no change).
// Nested scopes for the same user change nothing. The identity is taken
// through `calls`.
class ActingAs {
public:
    ActingAs(const PosixCalls& calls, uid_t actor, uid_t runner);
    ~ActingAs();
    ActingAs(const ActingAs&) = delete;
    ActingAs& operator=(const ActingAs&) = delete;

    // False when the identity could not be taken: nothing may then be
    // resolved for that user.
    bool ok() const { return ok_; }
    // Why not, when not ok().
    int error() const { return error_; }

private:
    const PosixCalls& calls_;
    uid_t previous_;
    int error_ = 0;
    bool switched_ = false;
    bool ok_ = true;
};

} // namespace sorvane::fsys::posix
