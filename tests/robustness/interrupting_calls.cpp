// Loaded into sorvane-cli with LD_PRELOAD: the first call of each system call
// named in SORVANE_INTERRUPT (a comma-separated list of renameat, fchmod and
// fsetxattr; for fsetxattr, the first that sets a user.* attribute) fails
// with EINTR without doing anything, as a call interrupted by a signal before
// it began; every later call is the real one.

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <sys/types.h>

namespace {

// Whether this call of `call` is the one to fail (`done` then set).
bool interruptOnce(const char* call, bool& done)
{
    const char* names = std::getenv("SORVANE_INTERRUPT");
    if (done || !names)
        return false;
    const std::size_t length = std::strlen(call);
    for (const char* at = std::strstr(names, call); at; at = std::strstr(at + 1, call)) {
        if ((at == names || at[-1] == ',') && (at[length] == '\0' || at[length] == ',')) {
            done = true;
            errno = EINTR;
            return true;
        }
    }
    return false;
}

template <typename Function> Function* next(const char* name)
{
    return reinterpret_cast<Function*>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

int renameat(int fromDir, const char* from, int toDir, const char* to) noexcept
{
    static bool done = false;
    if (interruptOnce("renameat", done))
        return -1;
    return next<int(int, const char*, int, const char*)>("renameat")(fromDir, from, toDir, to);
}

int fchmod(int fd, mode_t mode) noexcept
{
    static bool done = false;
    if (interruptOnce("fchmod", done))
        return -1;
    return next<int(int, mode_t)>("fchmod")(fd, mode);
}

int fsetxattr(int fd, const char* name, const void* value, std::size_t size, int flags) noexcept
{
    static bool done = false;
    // Only the file's own attributes: an ACL set first would take the turn.
    if (std::strncmp(name, "user.", 5) == 0 && interruptOnce("fsetxattr", done))
        return -1;
    return next<int(int, const char*, const void*, std::size_t, int)>("fsetxattr")(fd, name, value, size,
                                                                                   flags);
}

} // extern "C"
