#include "fsys/posix/io.h"

#include <algorithm>
#include <cerrno>
#include <vector>
#include <cstdint>
#include <optional>

#include "base/utf_forms.h"
#include "fsys/io_error.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorvane::fsys::posix {

void failWhenOutOfDescriptors(const std::string& path)
{
    if (errno == EMFILE || errno == ENFILE)
        throw IoError("open", path, errno);
}

UniqueFd::~UniqueFd()
{
    if (fd_ >= 0)
        ::close(fd_);
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

int UniqueFd::release()
{
    int fd = fd_;
    fd_ = -1;
    return fd;
}

int UniqueFd::closeChecked()
{
    int fd = release();
    if (fd < 0)
        return 0;
    // On Linux the descriptor is gone even when close() fails, so it is never
    // retried; EINTR still means the data may not have been written out.
    return ::close(fd) == 0 ? 0 : errno;
}

int openRetrying(const std::string& path, int flags, mode_t mode)
{
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int openAtRetrying(int dirFd, const char* path, int flags)
{
    int fd;
    do {
        fd = ::openat(dirFd, path, flags | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

ssize_t readFully(int fd, char* buffer, size_t count)
{
    size_t done = 0;
    while (done < count) {
        ssize_t got = ::read(fd, buffer + done, count - done);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

bool prefixesThenRest(int longer, int shorter, std::uint64_t extra, const std::string& prefix)
{
    if (prefix.empty() || extra == 0 || extra % prefix.size() != 0)
        return false;
    std::string head(prefix.size(), '\0');
    for (std::uint64_t done = 0; done < extra; done += prefix.size()) {
        if (readFully(longer, head.data(), head.size()) != static_cast<ssize_t>(head.size()) ||
            head != prefix)
            return false;
    }
    return restIsEqual(shorter, longer);
}

bool convertsToRest(int marked, int plain)
{
    constexpr std::size_t kChunk = 64 * 1024;
    std::string in(4, '\0');
    const ssize_t got = readFully(marked, in.data(), in.size());
    if (got < 0)
        return false;
    in.resize(static_cast<std::size_t>(got));
    const std::optional<base::UtfForm> form = base::utfFormOf(in);
    if (!form)
        return false;
    in.erase(0, base::utfFormMark(*form).size());
    base::ToUtf8 converter(*form);
    std::string out;
    std::string other;
    for (;;) {
        bool ended = false;
        if (in.empty()) {
            in.resize(kChunk);
            const ssize_t more = readFully(marked, in.data(), in.size());
            if (more < 0)
                return false;
            in.resize(static_cast<std::size_t>(more));
            ended = in.empty();
        }
        out.clear();
        if (!(ended ? converter.finish() : converter.feed(in, out)))
            return false;
        in.clear();
        other.resize(out.size() + (ended ? 1 : 0)); // at the end: one byte more, which must not be there
        const ssize_t read = readFully(plain, other.data(), other.size());
        if (read < 0 || static_cast<std::size_t>(read) != out.size() ||
            other.compare(0, out.size(), out) != 0)
            return false;
        if (ended)
            return true;
    }
}

bool restIsEqual(int first, int second)
{
    constexpr std::size_t kChunk = 64 * 1024;
    std::vector<char> bufferFirst(kChunk);
    std::vector<char> bufferSecond(kChunk);
    for (;;) {
        const ssize_t got = readFully(first, bufferFirst.data(), kChunk);
        if (got < 0 || readFully(second, bufferSecond.data(), kChunk) != got ||
            !std::equal(bufferFirst.begin(), bufferFirst.begin() + got, bufferSecond.begin()))
            return false;
        if (got == 0)
            return true;
    }
}

std::optional<std::string> readSmallFileAt(int dirFd, const char* name, std::size_t sizeLimit,
                                           struct stat* seen)
{
    // O_NONBLOCK: a pipe planted under the name opens at once, and fstat
    // then refuses it; O_NOFOLLOW: a link there is never followed.
    UniqueFd fd(openAtRetrying(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (!fd.valid()) {
        failWhenOutOfDescriptors(name);
        return std::nullopt;
    }
    struct stat st;
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::uint64_t>(st.st_size) > sizeLimit)
        return std::nullopt;
    // Room for its size and one byte more, which tells a file that grew
    // since; only then is there room made up to one byte past the limit.
    // (Room for the limit itself would cost a run that reads a thousand
    // small files 64 MiB of clearing.)
    const auto size = static_cast<std::size_t>(st.st_size);
    std::string bytes(size + 1, '\0');
    ssize_t got = readFully(fd.get(), bytes.data(), bytes.size());
    if (got >= 0 && static_cast<std::size_t>(got) == size + 1 && size < sizeLimit) {
        bytes.resize(sizeLimit + 1);
        const ssize_t more = readFully(fd.get(), bytes.data() + size + 1, sizeLimit - size);
        got = more < 0 ? more : got + more;
    }
    if (got < 0 || static_cast<std::size_t>(got) > sizeLimit)
        return std::nullopt;
    bytes.resize(static_cast<std::size_t>(got));
    if (seen)
        *seen = st;
    return bytes;
}

} // namespace sorvane::fsys::posix
