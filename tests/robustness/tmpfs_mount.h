#pragma once

// A small tmpfs mounted for one test, to make a disk really run full.

#include <cstdint>
#include <string>

namespace sorvane::robustness {

class TmpfsMount {
public:
    // Mounts a tmpfs with `options` (such as "size=1m") on the existing
    // directory `dir`. Needs root; see mounted() and whyNot().
    TmpfsMount(const std::string& dir, const std::string& options);
    ~TmpfsMount();
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& whyNot() const { return whyNot_; }
    const std::string& dir() const { return dir_; }

    // Fills the file system with the file `fillerName` until exactly `pages`
    // pages of 4096 bytes stay free; returns the free pages left (statvfs).
    std::uint64_t leaveFreePages(const std::string& fillerName, std::uint64_t pages) const;
    std::uint64_t freePages() const;

private:
    std::string dir_;
    bool mounted_ = false;
    std::string whyNot_;
};

} // namespace sorvane::robustness
