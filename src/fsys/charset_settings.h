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
    // syntax error in one of them has no setting. Throws IoError (the
    // settings file's path, kErrorTooLarge) when the settings kept for the
    // run would pass kMostKeptSettingsBytes. Called by one thread.
    virtual bool wantsMark(const FileRef& file) = 0;
};

// The largest .editorconfig read; a larger one counts as absent.
inline constexpr std::size_t kMostSettingsBytes = 64 * 1024;

// The most memory a run keeps for the charset sections of the settings
// files it read (each distinct file counted once): far above what any
// project writes, so that only a tree made to exhaust the run's memory
// reaches it, and the run then stops with an error naming the file.
inline constexpr std::size_t kMostKeptSettingsBytes = 4 * 1024 * 1024;

// Whether this build reads EditorConfig files at all (the file services of
// every platform now read settings files; a build without would say no).
bool charsetSettingsBuilt();

// The settings of the files `services` reach; null when not built. The
// settings files are read through `services` and parsed in memory: nothing
// is written anywhere.
std::unique_ptr<CharsetSettings> makeCharsetSettings(const FileServices& services);

} // namespace sorvane::fsys
