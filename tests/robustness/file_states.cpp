/*
 * Compares a tree on disk with the original bytes held in memory and reports differences as lines
 * of text. checkOriginals and checkBackups go through the map of originals, read files with
 * readIfFile and collect faults instead of stopping at the first. temporaryFiles goes the other
 * way and walks the disk. Nothing here writes to the tree.
 */
#include "file_states.h"

#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fsys/fsys.h"

namespace fs = std::filesystem;

namespace sorvane::robustness {

namespace {
const std::string kMark = "\xEF\xBB\xBF";
}

bool readIfFile(const std::string& path, std::string& content)
{
    // O_NOFOLLOW makes the open fail on a link, and O_NONBLOCK keeps a FIFO without a writer from
    // hanging it before fstat can reject the file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok) {
        content.resize(static_cast<std::size_t>(st.st_size));
        std::size_t done = 0;
        while (ok && done < content.size()) {
            const ssize_t got = ::read(fd, content.data() + done, content.size() - done);
            // Zero means the file ended before the size fstat gave, so one that shrinks meanwhile
            // yields false.
            ok = got > 0;
            done += ok ? static_cast<std::size_t>(got) : 0;
        }
        char extra;
        ok = ok && ::read(fd, &extra, 1) == 0; // the file did not grow meanwhile
    }
    ::close(fd);
    return ok;
}

std::string describeLoss(const std::string& original, const std::string& current)
{
    std::size_t offset = 0;
    for (;;) {
        // For an original of two marks and "a" (7 bytes) and a current "a", offset goes 0, 3, 6
        // and matches at 6. It cannot pass the end, as it advances only over a mark just matched.
        if (original.compare(offset, std::string::npos, current) == 0)
            return std::string();
        if (original.compare(offset, kMark.size(), kMark) != 0)
            break;
        offset += kMark.size();
    }
    return "holds " + std::to_string(current.size()) + " bytes that are neither its original " +
           std::to_string(original.size()) + " bytes nor those without leading marks";
}

std::vector<std::string> checkOriginals(const std::string& root, const OriginalFiles& originals,
                                        std::size_t* stripped)
{
    std::vector<std::string> faults;
    std::size_t changed = 0;
    for (const auto& [relative, original] : originals) {
        std::string current;
        if (!readIfFile(root + "/" + relative, current)) {
            faults.push_back(relative + ": missing or not a regular file");
            continue;
        }
        // When describeLoss finds nothing, a different size can only come from removed marks, so
        // comparing sizes is enough to count changed files.
        std::string loss = describeLoss(original, current);
        if (!loss.empty())
            faults.push_back(relative + ": " + loss);
        else if (current.size() != original.size())
            ++changed;
    }
    if (stripped)
        *stripped = changed;
    return faults;
}

std::vector<std::string> checkBackups(const std::string& root, const OriginalFiles& originals,
                                      const std::string& extension, std::size_t* found)
{
    std::vector<std::string> faults;
    std::size_t seen = 0;
    for (const auto& [relative, original] : originals) {
        const std::string backup = root + "/" + relative + ".backup." + extension;
        struct stat st;
        // A missing backup is no fault here; a caller that needs one compares the found count.
        // lstat also sees a dangling link, which readIfFile then rejects.
        if (::lstat(backup.c_str(), &st) != 0)
            continue;
        ++seen;
        std::string content;
        if (!readIfFile(backup, content))
            faults.push_back(relative + ": backup is not a regular file");
        else if (content != original)
            faults.push_back(relative + ": backup holds " + std::to_string(content.size()) +
                             " bytes, not the original " + std::to_string(original.size()));
    }
    if (found)
        *found = seen;
    return faults;
}

std::vector<std::string> temporaryFiles(const std::string& root)
{
    std::vector<std::string> found;
    std::error_code ignored;
    // An error in increment makes the iterator equal to the end, so the walk stops and returns
    // what it has so far.
    for (auto it =
             fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        if (fsys::isTemporaryName(it->path().filename().string()))
            found.push_back(fs::relative(it->path(), root, ignored).string());
    }
    return found;
}

} // namespace sorvane::robustness
