#include "fsys/posix/change_batch.h"

#include <algorithm>
#include <cerrno>

#include <sys/stat.h>

#include "fsys/posix/services.h"
#include "fsys/posix/temporary.h"

namespace sorvane::fsys::posix {

namespace {

// The temporary names a batch may hold at once (where the file system makes
// no nameless files), so that the interrupt handler's table keeps room for
// every other new file of the run.
constexpr std::size_t kMostNames = kTemporarySlots - 8;

} // namespace

bool PosixChangeBatch::roomForOne() const
{
    const auto names = static_cast<std::size_t>(
        std::count_if(files_.begin(), files_.end(), [](const AtomicFile* file) { return file->hasName(); }));
    // A change holds two new files at the most.
    return changes_ < room_ && names + 2 <= kMostNames;
}

bool PosixChangeBatch::takes(const OpenFile& open) const
{
    return static_cast<const PosixOpenFile&>(open).st.st_nlink <= 1;
}

void PosixChangeBatch::stage(AtomicFile& file)
{
    files_.push_back(&file);
}

void PosixChangeBatch::forget(const AtomicFile* file)
{
    files_.erase(std::remove(files_.begin(), files_.end(), file), files_.end());
}

int PosixChangeBatch::writeOutData()
{
    std::vector<AtomicFile*> files;
    files.swap(files_);
    if (files.empty())
        return 0;
    const dev_t device = files.front()->made().st_dev;
    const bool oneFileSystem = std::all_of(files.begin(), files.end(), [device](const AtomicFile* file) {
        return file->made().st_dev == device;
    });
    if (oneFileSystem) {
        // The first file was made before all others: syncfs through it
        // reports an error in writing out any of them.
        if (calls_.syncfs(files.front()->fd(), files.front()->subject()) != 0)
            return errno;
        for (AtomicFile* file : files)
            file->writtenOutElsewhere();
        return 0;
    }
    for (AtomicFile* file : files) {
        if (int error = file->writeOut())
            return error;
    }
    return 0;
}

void PosixChangeBatch::named(int dirFd, const std::string& subject)
{
    // A descriptor listed is open until writeOutNames: the same number is
    // the same folder (consecutive files of one folder, most often).
    if (std::any_of(folders_.begin(), folders_.end(),
                    [dirFd](const Folder& folder) { return folder.fd == dirFd; }))
        return;
    struct stat st;
    if (calls_.fstat(dirFd, &st, subject) != 0) {
        folders_.push_back(Folder{0, 0, dirFd, subject}); // written out all the same
        return;
    }
    const bool known = std::any_of(folders_.begin(), folders_.end(), [&st](const Folder& folder) {
        return folder.device == st.st_dev && folder.inode == st.st_ino;
    });
    if (!known)
        folders_.push_back(Folder{st.st_dev, st.st_ino, dirFd, subject});
}

int PosixChangeBatch::writeOutNames()
{
    std::vector<Folder> folders;
    folders.swap(folders_);
    if (folders.empty())
        return 0;
    // Folders of one file system: one syncfs writes them all out (a journal
    // commits once for all of them).
    const dev_t device = folders.front().device;
    if (folders.size() > 1 && std::all_of(folders.begin(), folders.end(), [device](const Folder& folder) {
            return folder.device == device && device != 0;
        }))
        return calls_.syncfs(folders.front().fd, folders.front().subject) == 0 ? 0 : errno;
    int first = 0;
    for (const Folder& folder : folders) {
        if (calls_.fsync(folder.fd, folder.subject) != 0 && first == 0)
            first = errno;
    }
    return first;
}

} // namespace sorvane::fsys::posix
