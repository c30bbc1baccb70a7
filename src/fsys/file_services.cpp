/*
 * Joins a peek at a file's first bytes with a head check that runs only when they begin with the
 * prefix.
 */
#include "fsys/file_services.h"

namespace sorvane::fsys {

BytesAndHead peekThenHead(const FileServices& services, const FileRef& file, std::size_t count,
                          bool (*matter)(std::string_view bytes), const std::string& prefix,
                          std::uint64_t sizeLimit)
{
    BytesAndHead read;
    BytesRead bytes = services.peekPrefix(file, count, matter);
    read.bytes = std::move(bytes.bytes);
    read.error = bytes.error;
    // Bytes shorter than the prefix compare unequal, so two bytes against a three-byte prefix
    // leave Head::differs.
    if (read.bytes && read.bytes->compare(0, prefix.size(), prefix) == 0) {
        const HeadSeen seen = services.headMatches(file, prefix, sizeLimit);
        read.head = seen.head;
        // Bytes may thus accompany Head::unreadable.
        read.error = seen.error;
    }
    return read;
}

} // namespace sorvane::fsys
