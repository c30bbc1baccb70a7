// Sorvane's temporary names, and their removal when the program is
// interrupted. The names in use are kept in a fixed table that a signal
// handler may read: a slot holds the folder's descriptor and the name.

#include "fsys/posix/temporary.h"

#include "fsys/interrupt.h"
#include "fsys/temporary_name.h"

#include <atomic>
#include <cstring>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <random>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace sorvane::fsys::posix {

namespace {

constexpr int kSlots = static_cast<int>(kTemporarySlots);
// The signals that end the process by default and may come at any moment:
// they are blocked while a temporary file is made and entered in the table.
// SIGPIPE is not among them: it is ignored (see removeTemporaryFilesOnInterrupt).
constexpr int kInterrupts[] = {SIGINT,    SIGTERM, SIGHUP,    SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
                               SIGXCPU,   SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,
#ifdef SIGSTKFLT
                               SIGSTKFLT,
#endif
                               SIGABRT};
// The signals of a fault in the program itself: never blocked (the system
// would end the process anyway), but they too remove the temporary files.
constexpr int kFaults[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};

struct Slot {
    std::atomic<int> dirFd{-1}; // -1 free, -2 being filled
    char name[kTemporaryNameSize];
};
Slot slots[kSlots];

int claimSlot(int dirFd, const char* name)
{
    for (int i = 0; i < kSlots; ++i) {
        int expected = -1;
        if (slots[i].dirFd.compare_exchange_strong(expected, -2)) {
            std::memcpy(slots[i].name, name, sizeof slots[i].name);
            slots[i].dirFd.store(dirFd);
            return i;
        }
    }
    return -1; // more rewrites at once than slots: this one is not guarded
}

void releaseSlot(int slot)
{
    if (slot >= 0)
        slots[slot].dirFd.store(-1);
}

void randomSuffix(char* out)
{
    static constexpr char kDigits[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 generator(
        std::random_device{}() ^
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    for (std::size_t i = 0; i < kTemporarySuffixLength; ++i)
        out[i] = kDigits[generator() % (sizeof kDigits - 1)];
    out[kTemporarySuffixLength] = '\0';
}

// The interrupting signals, the real-time ones (whose default is to end the
// process) included.
void interruptSet(sigset_t& set)
{
    sigemptyset(&set);
    for (int signal : kInterrupts)
        sigaddset(&set, signal);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
        sigaddset(&set, signal);
}

// Whether the default action of `signal` leaves a core dump; the process then
// ends by the signal itself, so that the dump is still made.
bool dumpsCore(int signal)
{
    for (int fault : kFaults)
        if (fault == signal)
            return true;
    return signal == SIGQUIT || signal == SIGABRT || signal == SIGXCPU || signal == SIGXFSZ;
}

extern "C" void onInterrupt(int signal)
{
    removeTemporaryFilesInProgress();
    if (!dumpsCore(signal))
        ::_exit(128 + signal);
    // Once more with the default action: a fault strikes again on return, a
    // signal sent from outside is delivered when the handler ends.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// Removes the temporary files before `signal` ends the process, unless the
// program was started with it ignored (nohup) or something else handles it
// already (a sanitizer's fault handler).
void handle(int signal)
{
    struct sigaction current;
    if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL ||
        (current.sa_flags & SA_SIGINFO))
        return;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onInterrupt;
    interruptSet(action.sa_mask);
    ::sigaction(signal, &action, nullptr);
}

} // namespace

int claimTemporarySlot(int dirFd, const char* name)
{
    return claimSlot(dirFd, name);
}

void releaseTemporarySlot(int slot)
{
    releaseSlot(slot);
}

void makeTemporaryName(char (&name)[kTemporaryNameSize])
{
    static_assert(kTemporaryPrefix.size() + kTemporarySuffixLength < kTemporaryNameSize);
    std::memcpy(name, kTemporaryPrefix.data(), kTemporaryPrefix.size());
    randomSuffix(name + kTemporaryPrefix.size());
}

InterruptsBlocked::InterruptsBlocked()
{
    sigset_t set;
    interruptSet(set);
    pthread_sigmask(SIG_BLOCK, &set, &previous_);
}

InterruptsBlocked::~InterruptsBlocked()
{
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

} // namespace sorvane::fsys::posix

namespace sorvane::fsys {

void removeTemporaryFilesInProgress()
{
    for (posix::Slot& slot : posix::slots) {
        const int dirFd = slot.dirFd.load();
        if (dirFd >= 0)
            ::unlinkat(dirFd, slot.name, 0);
    }
}

void startThreadsWithoutInterrupts(const std::function<void()>& start)
{
    const posix::InterruptsBlocked held;
    start();
}

void removeTemporaryFilesOnInterrupt()
{
    // A reader that goes away (`sorvane-cli -v | head`) must not end a run
    // half-way through a change: a write to it fails with EPIPE instead.
    ::signal(SIGPIPE, SIG_IGN);
    for (int signal : posix::kInterrupts)
        posix::handle(signal);
    for (int signal : posix::kFaults)
        posix::handle(signal);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
        posix::handle(signal);
}

} // namespace sorvane::fsys
