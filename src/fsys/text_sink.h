#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "fsys/file_services.h"

namespace sorvane::fsys {

// A write-only byte file, used for the report log. open() makes the file anew
// through the file services (which refuse a link, anything but a
// regular file, a file with other names and one without the owner-write bit).
// write() appends bytes unchanged, writeLine() appends them and CR LF. Every
// step throws IoError on failure; buffered bytes reach the disk at the latest
// in close().
class TextSink {
public:
    TextSink() = default;
    ~TextSink(); // writes out and closes quietly; call close() to hear about failures
    TextSink(const TextSink&) = delete;
    TextSink& operator=(const TextSink&) = delete;

    void open(const FileServices& services, const Folder& folder, const std::string& name);
    void write(std::string_view bytes);
    void writeLine(std::string_view bytes);
    void close();
    bool isOpen() const { return file_ != nullptr; }

private:
    void flush();

    std::unique_ptr<LogFile> file_;
    std::string name_;
    std::string buffer_;
};

} // namespace sorvane::fsys
