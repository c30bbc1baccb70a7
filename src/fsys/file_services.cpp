/*
 * Builds the combined look at a file's first bytes and head from two separate service calls, and
 * gives the optional rewrite and batch steps their default answer, kErrorNotSupported.
 */
#include "fsys/file_services.h"

#include "fsys/io_error.h"

namespace sorvane::fsys {

BytesAndHead peekThenHead(const FileServices& services, const FileRef& file, std::size_t count,
                          bool (*matter)(std::string_view bytes), const std::string& prefix,
                          std::uint64_t sizeLimit)
{
    BytesAndHead read;
    BytesRead bytes = services.peekPrefix(file, count, matter);
    read.bytes = std::move(bytes.bytes);
    read.error = bytes.error;
    // Bytes shorter than the prefix compare unequal, so the head then stays Head::differs and the
    // second look is not made.
    if (read.bytes && read.bytes->compare(0, prefix.size(), prefix) == 0) {
        const HeadSeen seen = services.headMatches(file, prefix, sizeLimit);
        read.head = seen.head;
        read.error = seen.error;
        read.readOnly = seen.readOnly;
    }
    return read;
}

Rewritten FileServices::rewriteOpen(const OpenFile& open, const std::string&, ByteTransform&, ModTime) const
{
    throw IoError("rewrite", open.file().path, kErrorNotSupported);
}

// Services without batches never stage a change.
CopyMade FileServices::nameCopy(const OpenFile&) const
{
    // The copy reports its refusal by value, with made and staged left false, where the two
    // rewrites throw.
    CopyMade copy;
    copy.whyNot = kErrorNotSupported;
    return copy;
}

Rewritten FileServices::nameRewrite(const OpenFile& open) const
{
    throw IoError("rename", open.file().path, kErrorNotSupported);
}

} // namespace sorvane::fsys
