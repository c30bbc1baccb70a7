#pragma once

#include <string>

namespace sorvane::fileops {

// The longest backup extension; a longer one is cut to this many bytes.
inline constexpr std::size_t kMaxBackupExtension = 255;

// The extension that ends a backup name: `extensionText` when it is not empty,
// otherwise everything after the last "." of `fileName` (directory parts
// included; empty when the name holds no "." or ends with one). Cut to 255 bytes.
std::string backupExtension(const std::string& fileName, const std::string& extensionText);

// fileName + ".backup." + backupExtension(fileName, extensionText).
std::string backupName(const std::string& fileName, const std::string& extensionText);

} // namespace sorvane::fileops
