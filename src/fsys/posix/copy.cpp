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
// A file read whole is no larger than one buffer: copySparse too would write
// it in one piece, so copyBytes writes exactly what copySparse writes.
constexpr std::uint64_t kWholeFile = kBufferSize;

bool allZero(const char* data, std::size_t size)
{
    static const char zeros[kBlock] = {};
    return std::memcmp(data, zeros, size) == 0;
}

// Writes `size` bytes at the output offset `at`, leaving out every block of
// zeros that lies on a block boundary of the output; `end` gets the end of
// the last write.
int writeSkippingZeros(const PosixCalls& calls, int to, const char* data, std::size_t size, std::uint64_t at,
                       std::uint64_t& end, const std::string& subject)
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
        end = here + static_cast<std::uint64_t>(put);
    }
    return 0;
}

// Reads `from` from `at` on, through `buffer` of `bufferSize` bytes, into `to` (at the offset less `skip`) up
// to `stop` or the end of the file; `at` ends where the reading stopped. Returns 0 or an errno value, with
// `readFailed` set when reading `from` failed; `ended` is set when the file ended first.
int copyRange(const PosixCalls& calls, int from, char* buffer, off_t& at, off_t stop, std::uint64_t skip,
              int to, std::uint64_t& end, bool& ended, bool& readFailed, std::size_t bufferSize,
              const std::string& subject)
{
    while (at < stop) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<off_t>(stop - at, static_cast<off_t>(bufferSize)));
        const ssize_t got = calls.pread(from, buffer, want, at, subject);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            readFailed = true;
            return errno;
        }
        if (got == 0) {
            ended = true;
            break;
        }
        if (int error = writeSkippingZeros(calls, to, buffer, static_cast<std::size_t>(got),
                                           static_cast<std::uint64_t>(at) - skip, end, subject))
            return error;
        at += got;
    }
    return 0;
}

} // namespace

int copySparse(const PosixCalls& calls, int from, const struct stat& st, std::uint64_t skip, int to,
               const std::string& subject, bool* readFailed)
{
    bool unused = false;
    bool& fromFailed = readFailed ? *readFailed : unused;
    fromFailed = false;
    std::uint64_t end = 0; // of the last write
    off_t position = static_cast<off_t>(skip);
    off_t size = 0;
    bool ended = false;
    if (static_cast<std::uint64_t>(st.st_blocks) * 512 >= static_cast<std::uint64_t>(st.st_size)) {
        // Every byte has a block: nothing to gain from asking where the holes
        // are. A small file gets a buffer of its size (taken from the heap,
        // not mapped and unmapped for each file).
        const auto rest = static_cast<std::uint64_t>(std::max<off_t>(st.st_size - position, 1));
        std::unique_ptr<char[]> buffer(new char[std::min<std::uint64_t>(rest, kBufferSize)]);
        if (int error = copyRange(calls, from, buffer.get(), position, st.st_size, skip, to, end, ended,
                                  fromFailed, std::min<std::uint64_t>(rest, kBufferSize), subject))
            return error;
        size = position;
    } else {
        std::unique_ptr<char[]> buffer(new char[kBufferSize]);
        for (;;) {
            off_t data = calls.lseek(from, position, SEEK_DATA, subject);
            if (data < 0 && errno == ENXIO)
                break; // nothing but a hole up to the end
            if (data < 0)
                data = position; // no hole support: read everything
            off_t hole = calls.lseek(from, data, SEEK_HOLE, subject);
            if (hole < 0)
                hole = std::numeric_limits<off_t>::max();
            off_t at = data;
            if (int error = copyRange(calls, from, buffer.get(), at, hole, skip, to, end, ended, fromFailed,
                                      kBufferSize, subject))
                return error;
            position = at;
            if (ended)
                break;
        }
        struct stat now;
        if (calls.fstat(from, &now, subject) != 0) {
            fromFailed = true;
            return errno;
        }
        size = std::max<off_t>(now.st_size, position);
    }
    // The copy is new and empty: its size needs setting only where it ends
    // in a hole or in zeros that were not written.
    const off_t copied = std::max<off_t>(size - static_cast<off_t>(skip), 0);
    if (static_cast<std::uint64_t>(copied) != end && calls.ftruncate(to, copied, subject) != 0)
        return errno;
    return 0;
}

bool readWhole(const struct stat& st)
{
    const auto size = static_cast<std::uint64_t>(st.st_size);
    return size <= kWholeFile && static_cast<std::uint64_t>(st.st_blocks) * 512 >= size;
}

int copyBytes(const PosixCalls& calls, std::string_view bytes, int to, const std::string& subject)
{
    std::uint64_t at = 0;
    std::uint64_t end = 0; // of the last write
    if (int error = writePieceAt(calls, bytes, to, at, end, subject))
        return error;
    return endAt(calls, to, at, end, subject);
}

int writePieceAt(const PosixCalls& calls, std::string_view bytes, int to, std::uint64_t& at,
                 std::uint64_t& end, const std::string& subject)
{
    if (int error = writeSkippingZeros(calls, to, bytes.data(), bytes.size(), at, end, subject))
        return error;
    at += bytes.size();
    return 0;
}

int endAt(const PosixCalls& calls, int to, std::uint64_t at, std::uint64_t end, const std::string& subject)
{
    if (at != end && calls.ftruncate(to, static_cast<off_t>(at), subject) != 0)
        return errno;
    return 0;
}

} // namespace sorvane::fsys::posix
