#pragma once

// The charset a project's EditorConfig files (.editorconfig) set for its
// files: with --editorconfig a file whose settings say
// "charset = utf-8-bom" keeps its mark.

#include <memory>

#include "fsys/file_services.h"

namespace sorvane::fsys {

class CharsetSettings {
public:
    virtual ~CharsetSettings() = default;
    // Whether the .editorconfig files that apply to `file` (those of its
    // folder and of every folder above it, up to one that says
    // "root = true") ask for "charset = utf-8-bom". A .editorconfig that is a
    // link, a pipe or anything but a regular file, larger than
    // kMostSettingsBytes or unreadable counts as absent; a file with a
    // syntax error in one of them has no setting. Called by one thread.
    virtual bool wantsMark(const FileRef& file) = 0;
};

// The largest .editorconfig read; a larger one counts as absent.
inline constexpr std::size_t kMostSettingsBytes = 64 * 1024;

// Whether this build reads EditorConfig files at all (it needs the
// EditorConfig library, which the Windows build has not).
bool charsetSettingsBuilt();

// The settings of the files `services` reach; null when not built. Throws
// IoError when the private folder for the settings' copies cannot be made.
std::unique_ptr<CharsetSettings> makeCharsetSettings(const FileServices& services);

} // namespace sorvane::fsys
