#include "run/file_places.h"

#include <algorithm>
#include <optional>
#include <string>

namespace sorvane::run {

void FilePlaces::dropLaterPlaces(const fsys::FileServices& services, fileops::Tree& tree,
                                 const std::vector<const fileops::Tree*>& earlier)
{
    fileops::FileList& files = tree.files;
    const std::vector<std::size_t> linkIndexes = files.linkIndexes();
    std::vector<std::size_t> dropped;
    // The entries this walk's links lead to, each with the first link to it.
    std::map<fsys::EntryId, std::size_t> ledTo;
    std::set<fsys::FileId> ledToFolders;
    for (const std::size_t i : linkIndexes) {
        const std::optional<fsys::EntryId> entry = services.realEntry(files[i]);
        if (!entry)
            continue; // gone since the walk: its step finds what is there
        if (ledTo_.count(*entry) != 0 || ledTo.count(*entry) != 0 || earlierWalkLists(earlier, *entry)) {
            dropped.push_back(i);
            continue;
        }
        ledTo.emplace(*entry, i);
        ledToFolders.insert(entry->folder);
    }
    // A file under its own name that a link of this walk or an earlier one
    // leads to: the first of the two places is kept.
    if (!ledTo.empty() || !ledTo_.empty()) {
        for (std::size_t i = 0; i < files.size(); ++i) {
            const fsys::FileId& folder = files.folders()[files.folderIndex(i)]->id();
            if ((ledToFolders.count(folder) == 0 && ledToFolders_.count(folder) == 0) ||
                std::binary_search(linkIndexes.begin(), linkIndexes.end(), i))
                continue;
            const fsys::EntryId entry{folder, std::string(files.name(i))};
            if (ledTo_.count(entry) != 0) {
                dropped.push_back(i);
                continue;
            }
            const auto link = ledTo.find(entry);
            if (link == ledTo.end())
                continue;
            if (link->second < i) {
                dropped.push_back(i);
            } else {
                dropped.push_back(link->second);
                ledTo.erase(link);
            }
        }
    }
    std::sort(dropped.begin(), dropped.end());
    files.remove(dropped);
    Links kept;
    for (const auto& [entry, index] : ledTo) {
        const auto before = std::lower_bound(dropped.begin(), dropped.end(), index) - dropped.begin();
        kept.emplace_back(index - static_cast<std::size_t>(before), entry);
        ledTo_.insert(entry);
        ledToFolders_.insert(entry.folder);
    }
    std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    links_.push_back(std::move(kept));
}

// Whether an earlier walk lists the file `entry` under its own name.
bool FilePlaces::earlierWalkLists(const std::vector<const fileops::Tree*>& earlier,
                                  const fsys::EntryId& entry)
{
    for (; indexed_ < earlier.size(); ++indexed_) {
        const fileops::FolderList& dirs = earlier[indexed_]->dirs();
        for (std::size_t f = 0; f < dirs.size(); ++f)
            folders_.emplace(dirs[f]->id(), std::make_pair(indexed_, f));
    }
    const auto at = folders_.find(entry.folder);
    if (at == folders_.end())
        return false;
    const fileops::FileList& files = earlier[at->second.first]->files;
    const std::size_t folder = at->second.second;
    // The list is in folder order: the folder's files stand together.
    std::size_t low = 0;
    std::size_t high = files.size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (files.folderIndex(middle) < folder)
            low = middle + 1;
        else
            high = middle;
    }
    for (std::size_t i = low; i < files.size() && files.folderIndex(i) == folder; ++i) {
        if (files.name(i) == entry.name)
            return true;
    }
    return false;
}

} // namespace sorvane::run
