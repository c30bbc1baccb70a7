/*
 * Recognises backup copies by name alone and removes them from a directory listing.
 * dropBackupCopies() first gathers all names, then tests each entry against that full set, so the
 * outcome does not depend on the entries' order.
 */
#include "fileops/backup_filter.h"

#include <algorithm>
#include <unordered_set>

#include "fileops/backup_name.h"

namespace sorvane::fileops {

namespace {
constexpr std::string_view kBackupInfix = ".backup.";
}

bool isBackupNameOf(std::string_view name, std::string_view source)
{
    // This size test must come first: it keeps the subtraction in the next one from wrapping below
    // zero.
    return name.size() >= source.size() + kBackupInfix.size() &&
           name.size() - source.size() - kBackupInfix.size() <= kMaxBackupExtension &&
           name.compare(0, source.size(), source) == 0 &&
           name.compare(source.size(), kBackupInfix.size(), kBackupInfix) == 0;
}

void dropBackupCopies(std::vector<fsys::DirEntry>& entries)
{
    const auto holdsInfix = [](const fsys::DirEntry& entry) {
        return entry.name.find(kBackupInfix) != std::string::npos;
    };
    if (std::none_of(entries.begin(), entries.end(), holdsInfix))
        return; // the usual directory: no name can be a backup name
    // The views point into the strings of `entries`, so `entries` must stay unchanged until the
    // last lookup; survivors are gathered in `kept`.
    std::unordered_set<std::string_view> names;
    for (const fsys::DirEntry& entry : entries)
        names.insert(entry.name);
    const auto isBackupOfAnother = [&names](const fsys::DirEntry& entry) {
        const std::string_view name = entry.name;
        // Each infix may end the source's name: "a.backup.b.backup.c" is tried as a copy of "a",
        // then of "a.backup.b".
        for (std::size_t at = name.find(kBackupInfix); at != std::string_view::npos;
             at = name.find(kBackupInfix, at + 1)) {
            const std::string_view source = name.substr(0, at);
            if (isBackupNameOf(name, source) && names.count(source) != 0)
                return true;
        }
        return false;
    };
    std::vector<fsys::DirEntry> kept;
    bool dropped = false;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (isBackupOfAnother(entries[i])) {
            // Nothing is copied until the first drop, which takes over the entries before it.
            if (!dropped)
                kept.assign(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(i));
            dropped = true;
        } else if (dropped) {
            kept.push_back(entries[i]);
        }
    }
    if (dropped)
        entries = std::move(kept);
}

} // namespace sorvane::fileops
