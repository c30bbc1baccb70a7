#pragma once

#include <cstddef>
#include <string>

#include "support/temp_dir.h"

namespace sorvane::testing {

// A small tmpfs mounted for one test, to make "disk full" real. Needs root
// (CI runs as root); when it cannot be mounted, `mounted()` is false and
// `whyNot()` says why, so the test can skip with that reason.
class SmallDisk {
public:
    explicit SmallDisk(std::size_t bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& whyNot() const { return whyNot_; }
    const std::string& path() const { return dir_.path(); }
    std::string operator/(const std::string& relative) const { return dir_ / relative; }

    // Writes a ballast file until at most `bytesLeft` bytes remain free.
    void fillLeaving(std::size_t bytesLeft);
    std::size_t freeBytes() const;

private:
    TempDir dir_;
    bool mounted_ = false;
    std::string whyNot_;
};

} // namespace sorvane::testing
