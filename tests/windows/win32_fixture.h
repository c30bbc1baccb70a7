#pragma once

// Helpers for the Windows tests: "\" paths, attributes, and a second process
// that holds a file open without sharing.

#include <cstdint>
#include <string>
#include <vector>

#include "base/win32_api.h"
#include "fsys/win32/io.h"
#include "support/temp_dir.h"

namespace sorvane::testing {

// dir + "\" + name, the way the walk joins them.
std::string winJoin(const std::string& dir, const std::string& name);

// A fresh temporary directory whose paths are built with "\".
class WinDir {
public:
    const std::string& path() const { return dir_.path(); }
    std::string operator/(const std::string& relative) const;

private:
    TempDir dir_;
};

void setAttributes(const std::string& path, DWORD attributes);
DWORD attributesOf(const std::string& path);

// The file index of what `path` names (0 when it cannot be told).
std::uint64_t fileIndexOf(const std::string& path);

// The backups (names holding ".backup.") in `site` and `site`\lib, by their
// paths below `site`.
std::vector<std::string> backupsBelow(const std::string& site);

// Names of a directory's entries in the order of the system's own search.
std::vector<std::string> searchOrder(const std::string& dir, const std::string& pattern);

// Another process that opens `path` for reading and writing without sharing
// and keeps it open until this object goes.
class HeldOpen {
public:
    explicit HeldOpen(const std::string& path);
    ~HeldOpen();
    HeldOpen(const HeldOpen&) = delete;
    HeldOpen& operator=(const HeldOpen&) = delete;

private:
    TempDir flagDir_;
    fsys::win32::UniqueHandle process_;
};

} // namespace sorvane::testing
