#include "fsys/charset_settings.h"

#include <cerrno>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <editorconfig/editorconfig.h>
#include <fcntl.h>
#include <ftw.h>
#include <strings.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fsys/io_error.h"
#include "fsys/posix/io.h"
#include "fsys/posix/services.h"

namespace sorvane::fsys {

namespace {

using posix::UniqueFd;

constexpr char kSettingsName[] = ".editorconfig";

// Removes the private folder and everything in it (its own, never a link
// followed).
int removeEntry(const char* path, const struct stat* /*st*/, int /*type*/, struct FTW* /*at*/)
{
    ::remove(path);
    return 0;
}

// Writes `bytes` into the new file `path` (owner-only); an existing one is kept.
bool writeCopy(const std::string& path, const std::string& bytes)
{
    UniqueFd fd(posix::openRetrying(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600));
    if (!fd.valid())
        return errno == EEXIST;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += static_cast<std::size_t>(put);
    }
    return fd.closeChecked() == 0;
}

// The EditorConfig library reads the settings file of every folder above
// the file it is asked about, by path, with plain fopen: a pipe planted
// there stops it for good, a link there is followed. So it never sees a
// folder of the user's. Each .editorconfig is read here through the
// walk's descriptors (never a link, never waiting on a pipe, at most
// kMostSettingsBytes), and copied into a private folder (owner-only, under
// $TMPDIR or /tmp) laid out as the real paths; the library is asked about
// the file's place in that copy. Each folder is copied once. The copies
// carry a random name, which the library is told to read, so that the
// folders above the private one (/tmp, /), which others may write, hold no
// file it would open.
class CopiedSettings final : public CharsetSettings {
public:
    CopiedSettings(const FileServices& services, std::string top, std::string fileName)
        : services_(services), top_(std::move(top)), fileName_(std::move(fileName))
    {
    }
    ~CopiedSettings() override { ::nftw(top_.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS); }
    CopiedSettings(const CopiedSettings&) = delete;
    CopiedSettings& operator=(const CopiedSettings&) = delete;

    bool wantsMark(const FileRef& file) override
    {
        if (!file.folder)
            return false;
        const std::optional<std::string>& dir = copyOf(file.folder);
        if (!dir)
            return false;
        const std::string path = *dir + "/" + file.name;
        editorconfig_handle handle = editorconfig_handle_init();
        if (!handle)
            return false;
        editorconfig_handle_set_conf_file_name(handle, fileName_.c_str());
        bool wants = false;
        if (editorconfig_parse(path.c_str(), handle) == 0) {
            const int count = editorconfig_handle_get_name_value_count(handle);
            for (int i = 0; i < count; ++i) {
                const char* name = nullptr;
                const char* value = nullptr;
                editorconfig_handle_get_name_value(handle, i, &name, &value);
                if (name && value && ::strcasecmp(name, "charset") == 0)
                    wants = ::strcasecmp(value, "utf-8-bom") == 0;
            }
        }
        editorconfig_handle_destroy(handle);
        return wants;
    }

private:
    struct Copy {
        FolderPtr folder; // kept, so that no other folder takes its address
        std::optional<std::string> dir;
    };

    // The copy of `folder`, with its .editorconfig, made once: below its
    // parent's copy, or, for a folder the user named, at its real path with
    // the .editorconfig of every folder above it. Nothing when it cannot be
    // made; the folder's files then have no setting.
    const std::optional<std::string>& copyOf(const FolderPtr& folder)
    {
        // The folders not copied yet, from `folder` up (no recursion: a tree
        // may be deep).
        std::vector<FolderPtr> way;
        const std::optional<std::string>* above = nullptr;
        for (FolderPtr at = folder; at; at = at->parent()) {
            const auto found = copies_.find(at.get());
            if (found != copies_.end()) {
                above = &found->second.dir;
                break;
            }
            way.push_back(at);
        }
        for (auto step = way.rbegin(); step != way.rend(); ++step) {
            const FolderPtr& next = *step;
            std::optional<std::string> dir;
            if (!next->parent())
                dir = copyAbove(*next);
            else if (above && *above)
                dir = **above + "/" + next->name();
            if (dir && !copyFolder(*dir, services_.readSmallFile(*next, kSettingsName, kMostSettingsBytes)))
                dir.reset();
            above = &(copies_[next.get()] = Copy{next, std::move(dir)}).dir;
        }
        return *above;
    }

    // Makes the folder `dir` of the copy with `settings` in it.
    bool copyFolder(const std::string& dir, const std::optional<std::string>& settings) const
    {
        if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        return !settings || writeCopy(dir + "/" + fileName_, *settings);
    }

    // For a folder the user named: the copies of the folders above it, from
    // the root of the file system down, each opened from the one above
    // (never through a link) with its .editorconfig read there; answers the
    // copy of the named folder's path. Nothing when that way does not end at
    // the named folder (it was moved meanwhile).
    std::optional<std::string> copyAbove(const Folder& named) const
    {
        char* real = ::realpath(named.name().c_str(), nullptr);
        if (!real)
            return std::nullopt;
        const std::string path = real;
        std::free(real);
        UniqueFd at(posix::openRetrying("/", O_RDONLY | O_DIRECTORY));
        std::string dir = top_;
        std::string::size_type start = 1;
        while (at.valid() && start < path.size()) {
            std::string::size_type end = path.find('/', start);
            if (end == std::string::npos)
                end = path.size();
            const std::string name = path.substr(start, end - start);
            start = end + 1;
            if (!copyFolder(dir, posix::readSmallFileAt(at.get(), kSettingsName, kMostSettingsBytes)))
                return std::nullopt;
            at = UniqueFd(posix::openFolderRaw(at.get(), name.c_str()));
            dir += "/" + name;
        }
        struct stat st;
        if (!at.valid() || ::fstat(at.get(), &st) != 0 ||
            static_cast<std::uint64_t>(st.st_dev) != named.id().device ||
            static_cast<std::uint64_t>(st.st_ino) != named.id().inode)
            return std::nullopt;
        return dir;
    }

    const FileServices& services_;
    const std::string top_;      // the private folder
    const std::string fileName_; // the copies' name
    std::map<const Folder*, Copy> copies_;
};

// A name no one can foresee: ".editorconfig-" and 32 random hex digits.
std::optional<std::string> randomName()
{
    unsigned char bytes[16];
    std::size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return std::nullopt;
        got += static_cast<std::size_t>(n);
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string name = std::string(kSettingsName) + "-";
    for (const unsigned char byte : bytes) {
        name += kHex[byte >> 4];
        name += kHex[byte & 0xF];
    }
    return name;
}

} // namespace

bool charsetSettingsBuilt()
{
    return true;
}

std::unique_ptr<CharsetSettings> makeCharsetSettings(const FileServices& services)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string top = tmp && tmp[0] == '/' ? tmp : "/tmp";
    top += "/sorvane-settings-XXXXXX";
    const std::optional<std::string> name = randomName();
    if (!name)
        throw IoError("getrandom", top, errno);
    if (!::mkdtemp(top.data()))
        throw IoError("create", top, errno);
    return std::make_unique<CopiedSettings>(services, std::move(top), *name);
}

} // namespace sorvane::fsys
