#pragma once

#include <string>
#include <string_view>

namespace sorvane::fsys {

// A write-only byte file, used for the report log. open() creates the file or
// empties it; it refuses a symbolic link, anything but a regular file, and an
// existing file without the owner-write bit. write() appends bytes unchanged,
// writeLine() appends them and CR LF. Every step throws IoError on failure;
// buffered bytes reach the disk at the latest in close().
class TextSink {
public:
    TextSink() = default;
    ~TextSink(); // closes quietly; call close() to hear about failures
    TextSink(const TextSink&) = delete;
    TextSink& operator=(const TextSink&) = delete;

    void open(const std::string& name);
    void write(std::string_view bytes);
    void writeLine(std::string_view bytes);
    void close();
#ifdef _WIN32
    bool isOpen() const
    {
        return handle_ != nullptr;
    }
#else
    bool isOpen() const
    {
        return fd_ >= 0;
    }
#endif

private:
    void flush();

#ifdef _WIN32
    void* handle_ = nullptr; // a Windows file handle
#else
    int fd_ = -1; // a POSIX descriptor
#endif
    std::string name_;
    std::string buffer_;
};

} // namespace sorvane::fsys
