#pragma once

// The about panel's content, whatever toolkit draws it.

#include <array>
#include <string>

namespace sorvane::window {

// The about panel's text: a greeting, five acknowledgements, an empty line,
// the author's heading and line, a date. Each acknowledgement and the author
// read "name (short name) - web address", the name part in bold.
struct Acknowledgement {
    std::string name;
    std::string shortName;
    std::string address; // may be empty: then no " - address" part
};
struct AboutContent {
    std::string greeting;
    std::array<Acknowledgement, 5> acknowledgements;
    std::string authorHeading;
    Acknowledgement author;
    std::string date;
};
// Which window shows it: each thanks what its own build uses (the Qt window
// is built against Qt on Linux, the native window with MinGW-w64 and tested
// under Wine).
enum class WindowKind { qt, win32 };
AboutContent aboutContent(WindowKind kind);

} // namespace sorvane::window
