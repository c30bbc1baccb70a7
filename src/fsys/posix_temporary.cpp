// Temporary files beside a user's file, and their removal when the program
// is interrupted. The files in progress are kept in a fixed table that a
// signal handler may read: a slot holds the folder's descriptor and the name.

#include "fsys/posix_temporary.h"

#include "fsys/interrupt.h"
#include "fsys/temporary_name.h"

#include <atomic>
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

constexpr int kAttempts = 100;
constexpr int kSlots = 64;
constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};

struct Slot {
    std::atomic<int> dirFd{-1}; // -1 free, -2 being filled
    char name[24];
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

// Blocks the interrupting signals while a temporary file is created and
// entered in the table, so that none is left between the two.
class InterruptsHeld {
public:
    InterruptsHeld()
    {
        sigset_t set;
        sigemptyset(&set);
        for (int signal : kInterrupts)
            sigaddset(&set, signal);
        pthread_sigmask(SIG_BLOCK, &set, &previous_);
    }
    ~InterruptsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

private:
    sigset_t previous_;
};

extern "C" void onInterrupt(int signal)
{
    removeTemporaryFilesInProgress();
    ::_exit(128 + signal);
}

} // namespace

TemporaryFile::TemporaryFile(const PosixCalls& calls, int dirFd, const std::string& subject)
    : calls_(calls), dirFd_(dirFd), subject_(subject)
{
    static_assert(kTemporaryPrefix.size() + kTemporarySuffixLength < sizeof name_);
    std::memcpy(name_, kTemporaryPrefix.data(), kTemporaryPrefix.size());
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        randomSuffix(name_ + kTemporaryPrefix.size());
        InterruptsHeld held;
        fd_ = UniqueFd(
            calls_.openAt(dirFd_, name_, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY, 0600, subject_));
        if (fd_.valid()) {
            made_ = true;
            slot_ = claimSlot(dirFd_, name_);
            return;
        }
        if (errno != EEXIST)
            return;
    }
}

TemporaryFile::~TemporaryFile()
{
    if (fd_.valid())
        calls_.close(fd_.release(), subject_);
    if (made_)
        ::unlinkat(dirFd_, name_, 0);
    releaseSlot(slot_);
}

int TemporaryFile::close()
{
    const int fd = fd_.release();
    return fd < 0 || calls_.close(fd, subject_) == 0 ? 0 : errno;
}

void TemporaryFile::keep()
{
    releaseSlot(slot_);
    slot_ = -1;
    made_ = false;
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
    const posix::InterruptsHeld held;
    start();
}

void removeTemporaryFilesOnInterrupt()
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = posix::onInterrupt;
    sigemptyset(&action.sa_mask);
    for (int signal : posix::kInterrupts)
        sigaddset(&action.sa_mask, signal);
    for (int signal : posix::kInterrupts)
        ::sigaction(signal, &action, nullptr);
}

} // namespace sorvane::fsys
