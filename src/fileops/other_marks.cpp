#include "fileops/other_marks.h"

#include "fileops/remove_bom.h"

namespace sorvane::fileops {

namespace {

struct KnownMark {
    std::string_view bytes;
    OtherMark mark;
    const char* name;
};

// Longest first: the UTF-32 LE mark begins with the UTF-16 LE one.
constexpr KnownMark kKnownMarks[] = {
    {std::string_view("\xFF\xFE\x00\x00", 4), OtherMark::utf32le, "UTF-32 LE"},
    {std::string_view("\x00\x00\xFE\xFF", 4), OtherMark::utf32be, "UTF-32 BE"},
    {std::string_view("\xFF\xFE", 2), OtherMark::utf16le, "UTF-16 LE"},
    {std::string_view("\xFE\xFF", 2), OtherMark::utf16be, "UTF-16 BE"},
};

} // namespace

OtherMark otherMarkOf(std::string_view head)
{
    for (const KnownMark& known : kKnownMarks) {
        if (head.substr(0, known.bytes.size()) == known.bytes)
            return known.mark;
    }
    return OtherMark::none;
}

const char* otherMarkName(OtherMark mark)
{
    for (const KnownMark& known : kKnownMarks) {
        if (known.mark == mark)
            return known.name;
    }
    return "";
}

FileMarks marksOf(const fsys::FileServices& services, const fsys::FileRef& file, int* readError)
{
    FileMarks marks;
    // Only a head that begins with a mark is worth a look at what the file is.
    const auto beginsWithAMark = [](std::string_view bytes) {
        return bytes.compare(0, kMarkSize, kMark) == 0 || otherMarkOf(bytes) != OtherMark::none;
    };
    // The head check of a file that begins with the UTF-8 mark is made
    // through the same opening.
    fsys::Head markHead = fsys::Head::differs;
    const std::optional<std::string> head =
        peekWithMarkHead(services, file, 4, beginsWithAMark, markHead, readError);
    if (!head)
        return marks;
    if (head->compare(0, kMarkSize, kMark) == 0)
        marks.utf8 = markHead == fsys::Head::matches;
    else
        marks.other = otherMarkOf(*head);
    return marks;
}

} // namespace sorvane::fileops
