#pragma once

// A new file made beside a user's file, which appears under its name only
// once it is complete: written first, then committed. Where the file system
// allows it the file has no name at all while it is written (O_TMPFILE), so
// nobody can take it over or put another file in its place; elsewhere it has
// an exclusive temporary name, removed on an interrupt. Each commit writes
// the file's data out to the disk before the name is given (unless a batch
// wrote it out already, see writtenOutElsewhere), and the folder after
// (unless the caller does, FolderOut::byCaller), so that a power cut leaves
// the name with the old file or the whole new one; it checks afterwards
// that the name holds the very file written: anything else is a failure. A
// file not committed leaves nothing behind.

#include <string>

#include <sys/stat.h>
#include <sys/types.h>

#include "fsys/posix/calls.h"
#include "fsys/posix/io.h"
#include "fsys/posix/temporary.h"

namespace sorvane::fsys::posix {

class AtomicFile {
public:
    // A new file in the folder `dirFd`, for the user's file `subject`, with
    // `mode` (less the umask) until told otherwise.
    AtomicFile(const PosixCalls& calls, int dirFd, const std::string& subject, mode_t mode = 0600);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // False, with errno set, when no file could be made.
    bool created() const { return fd_.valid(); }
    int fd() const { return fd_.get(); }
    // What the file is (device and inode), as made.
    const struct stat& made() const { return made_; }

    // Whether commitAsNew writes the folder out itself, or leaves that to
    // the caller, who must do it before anything counts on the new name.
    enum class FolderOut { now, byCaller };
    // Gives the complete file the name `name`, which must be free (a link
    // planted there is neither followed nor replaced), then closes it.
    // 0, or an errno value: EEXIST when something stands there; when the
    // data or the folder cannot be written out, the name is not left.
    int commitAsNew(const char* name, FolderOut folder = FolderOut::now);
    // Writes the complete file's data out to the disk ahead of its commit,
    // which then does not again: 0 or an errno value. Nothing may be written
    // to the file after it.
    int writeOut();
    // The file's data was written out with its whole file system (syncfs).
    void writtenOutElsewhere() { writtenOut_ = true; }
    // Whether it has a temporary name (one in the interrupt handler's table).
    bool hasName() const { return named_; }
    const std::string& subject() const { return subject_; }
    // Puts the complete file in place of whatever `name` holds, and keeps it
    // open (takeFd) when `keepOpen`, else closes it; the folder is written
    // out after, unless `folder` leaves that to the caller. 0 or an errno value:
    // nothing is renamed when the data cannot be written out; a folder that
    // cannot be written out after the rename, or a look at the name after it
    // that fails, is an error with the file in place (inPlace).
    int commitOver(const char* name, bool keepOpen = false, FolderOut folder = FolderOut::now);
    // Whether commitOver renamed the file over the name, whatever it answered
    // (nothing showing that another file was renamed in its stead).
    bool inPlace() const { return inPlace_; }
    // After commitOver(name, true): the open file, now under its name.
    UniqueFd takeFd() { return std::move(fd_); }

private:
    // Gives the anonymous file a temporary name of its own (the only way to
    // rename it over another); the named file has one already.
    int nameIt();
    // Writes the file's data out to the disk, unless writeOut did: 0 or an
    // errno value.
    int syncData();
    // Whether `name` holds the file written: 0, ESTALE when it holds another
    // or none, or the errno value of a look that fails.
    int whatHolds(const char* name) const;
    void dropName();

    const PosixCalls& calls_;
    int dirFd_;
    const std::string& subject_;
    UniqueFd fd_;
    struct stat made_ {};
    bool anonymous_ = false;
    bool named_ = false; // name_ holds the file
    bool writtenOut_ = false;
    bool inPlace_ = false;
    int slot_ = -1;
    char name_[kTemporaryNameSize] = {};
};

} // namespace sorvane::fsys::posix
