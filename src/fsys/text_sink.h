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
    ~TextSink(); // writes out and closes quietly; call close() to hear about failures
    TextSink(const TextSink&) = delete;
    TextSink& operator=(const TextSink&) = delete;

    void open(const std::string& name);
    void write(std::string_view bytes);
    void writeLine(std::string_view bytes);
    void close();
    bool isOpen() const { return handle_ != kNoHandle; }

private:
#ifdef _WIN32
    using Handle = void*; // a Windows file handle
    static constexpr Handle kNoHandle = nullptr;
#else
    using Handle = int; // a POSIX descriptor
    static constexpr Handle kNoHandle = -1;
#endif
    // The platform's part: each returns 0 or the system's error code.
    static int writeOut(Handle handle, const std::string& bytes);
    static int closeHandle(Handle handle);
    static int notOpenError();

    void flush();

    Handle handle_ = kNoHandle;
    std::string name_;
    std::string buffer_;
};

} // namespace sorvane::fsys
