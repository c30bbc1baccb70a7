#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/utf_forms.h"
#include "fsys/file_services.h"

namespace sorvane::fileops {

// Byte order marks of encodings other than UTF-8. A file that begins with one
// is not UTF-8 text: the check mode reports it, and nothing ever changes it.
enum class OtherMark { none, utf16le, utf16be, utf32le, utf32be };

// The mark that `head`, a file's first bytes (four where the file has them),
// begins with (see base::utfFormOf: FF FE 00 00 is UTF-32 LE).
OtherMark otherMarkOf(std::string_view head);

// The encoding form a mark names; none for none.
std::optional<base::UtfForm> utfFormOf(OtherMark mark);

// "UTF-16 LE", "UTF-16 BE", "UTF-32 LE", "UTF-32 BE"; empty for none.
const char* otherMarkName(OtherMark mark);

// What a file begins with, for the check mode.
struct FileMarks {
    bool utf8 = false;                 // begins with the UTF-8 mark, whatever its size
    OtherMark other = OtherMark::none; // none where utf8 is set
    // Where utf8 is set, what would stop a change of the file, from the same
    // look: kTooLarge bytes or more, or read-only.
    bool tooLarge = false;
    bool readOnly = false;
};

// Reads only the first four bytes of the file (and, for one that begins with
// the UTF-8 mark, asks its size and its mode). A file that is not a
// regular file (or a link the services do not follow), or cannot be read,
// begins with nothing; for one that cannot be read `readError` (if given)
// gets the system's error code, otherwise 0.
FileMarks marksOf(const fsys::FileServices& services, const fsys::FileRef& file, int* readError = nullptr);

} // namespace sorvane::fileops
