#pragma once

// User nobody, the attacker of the robustness tests, in a child process of
// the test: one that works on for as long as the test wants, or one that
// answers a question and ends.

#include <functional>

#include <sys/types.h>

namespace sorvane::robustness {

// Runs `body` as user nobody (no groups) in a child process until this goes:
// the child is killed and waited for then.
class AsNobody {
public:
    explicit AsNobody(const std::function<void()>& body);
    ~AsNobody();
    AsNobody(const AsNobody&) = delete;
    AsNobody& operator=(const AsNobody&) = delete;

private:
    pid_t pid_ = -1;
};

// Runs `body` as user nobody in a child process and waits for it: the
// child's exit status, `body`'s answer; 2 when nobody's identity could not be
// taken.
int runAsNobody(const std::function<int()>& body);

} // namespace sorvane::robustness
