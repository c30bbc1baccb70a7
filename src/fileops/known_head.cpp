#include "fileops/known_head.h"

#include "fileops/remove_bom.h"

namespace sorvane::fileops {

KnownHead readHead(const fsys::FileServices& services, const fsys::FileRef& file, HeadKind kind)
{
    KnownHead read;
    if (kind == HeadKind::mark)
        read.head = readMarkHead(services, file, &read.readError);
    else if (kind == HeadKind::allMarks)
        read.marks = marksOf(services, file, &read.readError);
    // Set even when the read ended with an error, which readError then carries.
    read.known = kind != HeadKind::none;
    return read;
}

KnownHead readHeadIfAble(const fsys::FileServices& services, const fsys::FileRef& file, HeadKind kind)
{
    try {
        return readHead(services, file, kind);
    } catch (...) {
        return KnownHead();
    }
}

// Bit 0: known; bits 1-2: the mark head; bit 3: the UTF-8 mark; bits 4-6:
// another mark, or with the UTF-8 one (which no other mark goes with) its
// stops, too large in bit 4 and read-only in bit 5; bit 7: a read error is
// kept beside the byte.
std::uint8_t packHead(const KnownHead& head)
{
    if (!head.known)
        return 0;
    const FileMarks& marks = head.marks;
    const unsigned besideTheMark = marks.utf8 ? (marks.tooLarge ? 1u : 0u) | (marks.readOnly ? 2u : 0u)
                                              : static_cast<unsigned>(marks.other);
    return static_cast<std::uint8_t>(1 | static_cast<unsigned>(head.head) << 1 | (marks.utf8 ? 1u : 0u) << 3 |
                                     besideTheMark << 4 | (head.readError != 0 ? 1u : 0u) << 7);
}

KnownHead unpackHead(std::uint8_t packed, int readError)
{
    KnownHead head;
    if ((packed & 1) == 0)
        return head;
    head.known = true;
    head.head = static_cast<fsys::Head>((packed >> 1) & 3);
    head.marks.utf8 = ((packed >> 3) & 1) != 0;
    const unsigned besideTheMark = (packed >> 4) & 7;
    if (head.marks.utf8) {
        head.marks.tooLarge = (besideTheMark & 1) != 0;
        head.marks.readOnly = (besideTheMark & 2) != 0;
    } else {
        head.marks.other = static_cast<OtherMark>(besideTheMark);
    }
    head.readError = packedHasError(packed) ? readError : 0;
    return head;
}

bool leavesNothingToDo(const KnownHead& head, HeadKind kind)
{
    if (!head.known || head.readError != 0)
        return false;
    switch (kind) {
    case HeadKind::mark:
        // A noFile head answers false too, so that file still reaches the run.
        return head.head == fsys::Head::differs;
    case HeadKind::allMarks:
        return !head.marks.utf8 && head.marks.other == OtherMark::none;
    case HeadKind::none:
        break;
    }
    return false;
}

} // namespace sorvane::fileops
