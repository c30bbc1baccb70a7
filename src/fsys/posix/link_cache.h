#pragma once

// What resolving a link gave, kept for the rest of the run: a tree where many
// links lead into the same chain (or loop) of long links costs one walk of
// the chain, not one a link. An answer is trusted only for the very link it
// was made for: the same folder, the same link (device and inode), the same
// owner, text and change time, all read again from the link each time.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

#include "fsys/posix/io.h"

namespace sorvane::fsys::posix {

// A link as read from a descriptor of the link itself.
struct LinkSeen {
    dev_t folderDevice = 0; // the folder that holds the link's name
    ino_t folderInode = 0;
    dev_t device = 0; // the link itself
    ino_t inode = 0;
    struct timespec changed = {};
    uid_t owner = 0;
    std::string text;
};

// Where a link led, or why it led nowhere.
struct LinkAnswer {
    // The user the text was resolved as (see acting_as.h): another resolving
    // may reach more or less, and walks the link again.
    uid_t actor = static_cast<uid_t>(-1);
    int linksUsed = 0; // links the resolution took, this one included
    int error = 0;     // 0: it led to `dir` and `name`
    // The resolution ran out of links: it fails for this start budget or a
    // smaller one, and is tried again with a larger one.
    bool ranOut = false;
    int startBudget = 0;
    std::shared_ptr<const UniqueFd> dir;
    std::string name;
    std::vector<uid_t> linkOwners;
};

class LinkCache {
public:
    using Key = std::tuple<dev_t, ino_t, dev_t, ino_t>;

    // Keeps at most `maxOpen` answers that hold a descriptor.
    explicit LinkCache(std::size_t maxOpen) : maxOpen_(maxOpen) {}

    // The answer kept for `link`, if it was made for this very link.
    std::optional<LinkAnswer> find(const LinkSeen& link) const;
    // Keeps `answer` for `link`. Answers that hold a descriptor are kept up to
    // a fixed number (the run's descriptors are counted); failures that say
    // something about the moment (out of descriptors, memory) are not kept.
    void keep(const LinkSeen& link, LinkAnswer answer);
    // Forgets everything: a new run looks at the tree afresh.
    void clear();

private:
    struct Entry {
        LinkSeen link;
        LinkAnswer answer;
    };
    std::size_t maxOpen_;

    mutable std::mutex mutex_;
    std::map<Key, Entry> entries_;
    std::size_t open_ = 0; // kept answers that hold a descriptor
};

} // namespace sorvane::fsys::posix
