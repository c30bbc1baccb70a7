#pragma once

// The POSIX side of a batch of changes (FileServices::startBatch): the new
// files staged in it, whose data goes out to the disk together, and the
// folders where names were given since, each written out once.

#include <cstddef>
#include <string>
#include <vector>

#include <sys/types.h>

#include "fsys/file_services.h"
#include "fsys/posix/atomic_file.h"
#include "fsys/posix/calls.h"

namespace sorvane::fsys::posix {

class PosixChangeBatch : public ChangeBatch {
public:
    // At most `room` changes at once.
    PosixChangeBatch(const PosixCalls& calls, std::size_t room) : calls_(calls), room_(room) {}

    bool roomForOne() const override;
    bool takes(const OpenFile& open) const override;
    // One syncfs where every file staged lies on one file system (which an
    // error in writing any of them out since the first was made reports),
    // else an fdatasync a file.
    int writeOutData() override;
    // One syncfs where the folders lie on one file system, else an fsync a
    // folder.
    int writeOutNames() override;

    // A change begins, and ends (its files named or dropped).
    void changeStaged() { ++changes_; }
    void changeEnded()
    {
        if (changes_ > 0)
            --changes_;
    }
    // The complete new file `file`, to be written out before it is named; it
    // must stay until named or forgotten.
    void stage(AtomicFile& file);
    void forget(const AtomicFile* file);
    // A name given in the folder `dirFd` (open until writeOutNames) for the
    // change of `subject`.
    void named(int dirFd, const std::string& subject);

private:
    struct Folder {
        dev_t device;
        ino_t inode;
        int fd;
        std::string subject;
    };
    const PosixCalls& calls_;
    std::size_t room_;
    std::size_t changes_ = 0;
    std::vector<AtomicFile*> files_;
    std::vector<Folder> folders_;
};

} // namespace sorvane::fsys::posix
