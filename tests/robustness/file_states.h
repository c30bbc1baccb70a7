#pragma once

// What a file on disk may look like after Sorvane touched it, however a run
// ended: its original bytes, or the original without one or more leading
// marks (each completed rewrite removes exactly one). Anything else, a missing
// or truncated file above all, is a lost byte.

#include <map>
#include <string>
#include <vector>

namespace sorvane::robustness {

// Relative path -> original bytes.
using OriginalFiles = std::map<std::string, std::string>;

// Empty when `current` is `original` with k >= 0 leading marks removed,
// otherwise a short description of what is wrong.
std::string describeLoss(const std::string& original, const std::string& current);

// Checks every file of `originals` under `root`: present, a regular file, and
// its original bytes or the original less leading marks. Returns one line per
// fault (empty when nothing was lost). `stripped` counts the changed files.
std::vector<std::string> checkOriginals(const std::string& root, const OriginalFiles& originals,
                                        std::size_t* stripped = nullptr);

// Checks that every backup copy (name + ".backup." + extension) that exists
// beside a file of `originals` holds that file's original bytes exactly.
// Returns one line per fault. `found` counts the backups seen.
std::vector<std::string> checkBackups(const std::string& root, const OriginalFiles& originals,
                                      const std::string& extension, std::size_t* found = nullptr);

// Paths (relative to `root`) of every entry in the tree whose name is one of
// Sorvane's temporary names.
std::vector<std::string> temporaryFiles(const std::string& root);

// Reads `path` when it is a regular file (a link is not followed); false otherwise.
bool readIfFile(const std::string& path, std::string& content);

} // namespace sorvane::robustness
