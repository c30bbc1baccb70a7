#include "fsys/posix/copy.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace sorvane::fsys::posix {

namespace {

constexpr std::size_t kBufferSize = 256 * 1024;
constexpr std::size_t kBlock = 4096;

bool allZero(const char* data, std::size_t size)
{
    static const char zeros[kBlock] = {};
    return std::memcmp(data, zeros, size) == 0;
}

// Writes `size` bytes at the output offset `at`, leaving out every block of
// zeros that lies on a block boundary of the output.
int writeSkippingZeros(const PosixCalls& calls, int to, const char* data, std::size_t size, std::uint64_t at,
                       const std::string& subject)
{
    std::size_t done = 0;
    while (done < size) {
        const std::uint64_t here = at + done;
        std::size_t piece = std::min<std::size_t>(size - done, kBlock - here % kBlock);
        if (piece == kBlock && allZero(data + done, piece)) {
            done += piece;
            continue;
        }
        // Gather the following blocks that hold data into one write.
        while (done + piece < size) {
            const std::size_t next = std::min<std::size_t>(size - done - piece, kBlock);
            if (next == kBlock && allZero(data + done + piece, next))
                break;
            piece += next;
        }
        const ssize_t put = calls.pwrite(to, data + done, piece, static_cast<off_t>(here), subject);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        done += static_cast<std::size_t>(put);
    }
    return 0;
}

} // namespace

int copySparse(const PosixCalls& calls, int from, std::uint64_t skip, int to, const std::string& subject)
{
    std::unique_ptr<char[]> buffer(new char[kBufferSize]);
    off_t position = static_cast<off_t>(skip);
    for (;;) {
        off_t data = ::lseek(from, position, SEEK_DATA);
        if (data < 0 && errno == ENXIO)
            break; // nothing but a hole up to the end
        if (data < 0)
            data = position; // no hole support: read everything
        off_t hole = ::lseek(from, data, SEEK_HOLE);
        if (hole < 0)
            hole = std::numeric_limits<off_t>::max();
        off_t at = data;
        bool ended = false;
        while (at < hole) {
            const std::size_t want = static_cast<std::size_t>(std::min<off_t>(hole - at, kBufferSize));
            const ssize_t got = ::pread(from, buffer.get(), want, at);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return errno;
            if (got == 0) {
                ended = true;
                break;
            }
            if (int error = writeSkippingZeros(calls, to, buffer.get(), static_cast<std::size_t>(got),
                                               static_cast<std::uint64_t>(at) - skip, subject))
                return error;
            at += got;
        }
        position = at;
        if (ended)
            break;
    }
    struct stat st;
    if (::fstat(from, &st) != 0)
        return errno;
    const off_t size = std::max<off_t>(st.st_size, position) - static_cast<off_t>(skip);
    if (calls.ftruncate(to, std::max<off_t>(size, 0), subject) != 0)
        return errno;
    return 0;
}

} // namespace sorvane::fsys::posix
