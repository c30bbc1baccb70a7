#pragma once

#include <string>
#include <string_view>

namespace sorvane::text {

// Encodes UTF-8 text in Windows-1251. A character that the code page lacks,
// and a byte that is not valid UTF-8, become "?".
std::string toCp1251(std::string_view utf8);

// The bytes as valid UTF-8 for display: each invalid sequence becomes U+FFFD.
// Paths are always used with their original bytes; this is for showing only.
std::string toDisplayable(std::string_view bytes);

// A path as it is shown in a window, on the console and in the report log:
// valid UTF-8 in which control characters (C0, DEL, C1) appear as "\n", "\r",
// "\t" or "\xHH" per byte, format characters (Unicode category Cf: the
// bidirectional controls, zero-width characters, ...) and the line and
// paragraph separators as "\xHH" per UTF-8 byte, and every byte that is not
// valid UTF-8 as "\xHH", so a name can neither split, forge nor reorder a line,
// nor pass for another name, and the shown form still leads to the file. A
// backslash is shown doubled where it is not the separator (POSIX), so the
// escapes cannot be mistaken for a name's own characters.
std::string shownPath(std::string_view bytes);

// shownPath for the report log: characters that Windows-1251 cannot hold are
// escaped too ("\xHH" per UTF-8 byte), so toCp1251 writes the result whole.
std::string loggedPath(std::string_view bytes);

} // namespace sorvane::text
