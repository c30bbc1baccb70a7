#include "fsys/text_sink.h"

#include "fsys/io_error.h"
#include "fsys/posix_io.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorvane::fsys {

void TextSink::open(const std::string& name)
{
    if (isOpen())
        close();
    // O_NOFOLLOW: a link planted under the log's name is refused, never
    // followed. O_NONBLOCK: a FIFO there fails or returns at once instead of
    // waiting. Nothing is emptied before the checks have passed.
    posix::UniqueFd fd(
        posix::openRetrying(name, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0666));
    if (!fd.valid())
        throw IoError("open", name, errno);
    struct stat st;
    if (::fstat(fd.get(), &st) != 0)
        throw IoError("stat", name, errno);
    if (!S_ISREG(st.st_mode))
        throw IoError("open", name, EINVAL);
    if ((st.st_mode & S_IWUSR) == 0)
        throw IoError("open", name, EACCES);
    if (::ftruncate(fd.get(), 0) != 0)
        throw IoError("truncate", name, errno);
    int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        throw IoError("fcntl", name, errno);
    handle_ = fd.release();
    name_ = name;
    buffer_.clear();
}

int TextSink::writeOut(Handle handle, const std::string& bytes)
{
    return posix::writeAll(handle, bytes.data(), bytes.size());
}

int TextSink::closeHandle(Handle handle)
{
    return posix::UniqueFd(handle).closeChecked();
}

int TextSink::notOpenError()
{
    return EBADF;
}

} // namespace sorvane::fsys
