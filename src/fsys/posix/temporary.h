#pragma once

// Sorvane's temporary names beside a user's file (see isTemporaryName), and
// the table of the names in use that the interrupt handler removes.

#include <csignal>
#include <cstddef>

#include "fsys/temporary_name.h"

namespace sorvane::fsys::posix {

inline constexpr std::size_t kTemporaryNameSize = 24;
// How many names the table holds.
inline constexpr std::size_t kTemporarySlots = 64;

// A new temporary name: the prefix and random characters.
void makeTemporaryName(char (&name)[kTemporaryNameSize]);

// Enters `name` in `dirFd` in the table, so that an interrupt removes it;
// -1 when the table is full (more files at once than slots: this one is
// then not guarded).
int claimTemporarySlot(int dirFd, const char* name);
void releaseTemporarySlot(int slot);

// Blocks the interrupting signals for as long as it lives, so that a name is
// never made without being entered in the table.
class InterruptsBlocked {
public:
    InterruptsBlocked();
    ~InterruptsBlocked();
    InterruptsBlocked(const InterruptsBlocked&) = delete;
    InterruptsBlocked& operator=(const InterruptsBlocked&) = delete;

private:
    sigset_t previous_;
};

} // namespace sorvane::fsys::posix
