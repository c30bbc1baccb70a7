#pragma once

#include <cstdint>

#include "fileops/other_marks.h"
#include "fsys/file_services.h"

namespace sorvane::fileops {

// What is read of each file ahead of the run: nothing, the mark head
// removeBom begins with, or every mark the check mode tells apart.
enum class HeadKind { none, mark, allMarks };

// A file's head as read ahead of the run, if it was.
struct KnownHead {
    bool known = false;
    fsys::Head head = fsys::Head::noFile; // HeadKind::mark
    FileMarks marks;                      // HeadKind::allMarks
    // The system's error code the read ended with: for Head::unreadable, or
    // for marks of a file that could not be read; otherwise 0.
    int readError = 0;
};

// Reads what `kind` asks of `file` (only reads: it may run on any thread).
KnownHead readHead(const fsys::FileServices& services, const fsys::FileRef& file, HeadKind kind);
// The same, except that a read that throws leaves the head unknown, for the
// run to read again where the error is told.
KnownHead readHeadIfAble(const fsys::FileServices& services, const fsys::FileRef& file, HeadKind kind);

// Whether `head` leaves the run nothing to show or change for its file:
// read without an error, with no mark of those `kind` looks for. The file
// list's entry is then not even made into a FileRef, and the run passes
// the file over.
bool leavesNothingToDo(const KnownHead& head, HeadKind kind);

// A known head in one byte, and the read error (if any) apart: what the file
// list keeps for each file.
std::uint8_t packHead(const KnownHead& head);
KnownHead unpackHead(std::uint8_t packed, int readError);
// Whether the packed head carries a read error, stored beside it.
inline bool packedHasError(std::uint8_t packed)
{
    return (packed & 0x80) != 0;
}

} // namespace sorvane::fileops
