#pragma once

// What the file and directory boxes take from the pickers and from a drop.

#include <optional>
#include <string>

#include "fsys/file_services.h"

namespace sorvane::window {

// The box's text without one trailing path separator; a lone separator (the
// root) is kept, as removing it would name a different folder.
std::string withoutTrailingSeparator(const std::string& text);

// Where the file picker starts: the file box's text without its trailing separator.
std::string filePickerStart(const std::string& boxText);

// Where the folder picker starts: the directory box's text without its
// trailing separator, or `currentDir` when the box is empty.
std::string folderPickerStart(const std::string& boxText, const std::string& currentDir);

// The directory box's new text after the folder picker: the chosen folder
// when one was confirmed and it is not the folder the box already names (with
// or without its trailing separator); nothing (the box keeps its text) on
// cancel, for a folder without a path, or for the same folder.
std::optional<std::string> folderPickerResult(const std::string& boxText,
                                              const std::optional<std::string>& chosen);

// A path dropped on the window fills the directory box when it names a
// directory (as `services` see it) and the file box otherwise.
enum class DropTarget { fileBox, dirBox };
DropTarget dropTargetFor(const fsys::FileServices& services, const std::string& path);

} // namespace sorvane::window
