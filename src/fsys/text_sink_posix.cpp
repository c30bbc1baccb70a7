#include "fsys/text_sink.h"

#include "fsys/io_error.h"
#include "fsys/posix_io.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorvane::fsys {

namespace {
constexpr std::size_t kBufferSize = 4096;
}

TextSink::~TextSink()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void TextSink::open(const std::string& name)
{
    if (fd_ >= 0)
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
    fd_ = fd.release();
    name_ = name;
    buffer_.clear();
    buffer_.reserve(kBufferSize);
}

void TextSink::write(std::string_view bytes)
{
    if (fd_ < 0)
        throw IoError("write", name_, EBADF);
    buffer_.append(bytes);
    if (buffer_.size() >= kBufferSize)
        flush();
}

void TextSink::writeLine(std::string_view bytes)
{
    write(bytes);
    write("\r\n");
}

void TextSink::flush()
{
    if (buffer_.empty())
        return;
    int error = posix::writeAll(fd_, buffer_.data(), buffer_.size());
    buffer_.clear();
    if (error)
        throw IoError("write", name_, error);
}

void TextSink::close()
{
    if (fd_ < 0)
        return;
    posix::UniqueFd fd(fd_);
    fd_ = -1;
    int error = posix::writeAll(fd.get(), buffer_.data(), buffer_.size());
    buffer_.clear();
    int closeError = fd.closeChecked();
    if (error)
        throw IoError("write", name_, error);
    if (closeError)
        throw IoError("close", name_, closeError);
}

} // namespace sorvane::fsys
