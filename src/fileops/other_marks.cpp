#include "fileops/other_marks.h"

#include "fileops/remove_bom.h"

namespace sorvane::fileops {

// OtherMark names the forms in the order of base::UtfForm, after none.
static_assert(static_cast<int>(OtherMark::utf16le) == static_cast<int>(base::UtfForm::utf16le) + 1 &&
              static_cast<int>(OtherMark::utf32be) == static_cast<int>(base::UtfForm::utf32be) + 1);

OtherMark otherMarkOf(std::string_view head)
{
    const std::optional<base::UtfForm> form = base::utfFormOf(head);
    return form ? static_cast<OtherMark>(static_cast<int>(*form) + 1) : OtherMark::none;
}

std::optional<base::UtfForm> utfFormOf(OtherMark mark)
{
    if (mark == OtherMark::none)
        return std::nullopt;
    return static_cast<base::UtfForm>(static_cast<int>(mark) - 1);
}

const char* otherMarkName(OtherMark mark)
{
    const std::optional<base::UtfForm> form = utfFormOf(mark);
    return form ? base::utfFormName(*form) : "";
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
    bool readOnly = false;
    const std::optional<std::string> head =
        peekWithMarkHead(services, file, 4, beginsWithAMark, markHead, readOnly, readError);
    if (!head)
        return marks;
    if (head->compare(0, kMarkSize, kMark) == 0) {
        // Too large to change is still marked.
        marks.utf8 = markHead == fsys::Head::matches || markHead == fsys::Head::differs;
        marks.tooLarge = markHead == fsys::Head::differs;
        marks.readOnly = readOnly;
    } else
        marks.other = otherMarkOf(*head);
    return marks;
}

} // namespace sorvane::fileops
