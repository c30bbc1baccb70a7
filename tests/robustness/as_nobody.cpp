/*
 * Forks a child that becomes nobody before it runs the body, then kills it on destruction or waits
 * for its answer.
 */
#include "as_nobody.h"

#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "shared.h"

namespace sorvane::robustness {

namespace {

// In the child: nobody's identity, or the child ends with status 2.
void becomeNobody()
{
    // Groups go first: once root's uid is gone they can no longer be changed.
    if (::setgroups(0, nullptr) != 0 || ::setresgid(kNogroup, kNogroup, kNogroup) != 0 ||
        ::setresuid(kNobody, kNobody, kNobody) != 0)
        ::_exit(2);
}

} // namespace

AsNobody::AsNobody(const std::function<void()>& body)
{
    pid_ = ::fork();
    if (pid_ == 0) {
        becomeNobody();
        body();
        ::_exit(0);
    }
}

AsNobody::~AsNobody()
{
    // A failed fork leaves -1, which kill would take as every process it may signal.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

int runAsNobody(const std::function<int()>& body)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        becomeNobody();
        ::_exit(body());
    }
    int status = 0;
    // A failed fork and a child ended by a signal both give -1.
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace sorvane::robustness
