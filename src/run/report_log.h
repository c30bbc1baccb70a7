#pragma once

#include <string>

#include "fsys/text_sink.h"
#include "run/run_window.h"

namespace sorvane::run {

// The report log of one directory step. A line is written only while the
// report box is ticked and the log is open, so ticking or clearing the box
// during a run never makes the run fail.
class ReportLog {
public:
    explicit ReportLog(RunWindow& window) : window_(window) {}

    // Creates or empties report-sorvane.log in `dir` through the window's
    // file services, which refuse a log that others could have planted;
    // throws IoError.
    void openIn(const fsys::Folder& dir);
    // One line: the UTF-8 text in Windows-1251, then `rawTail` as it stands.
    void line(const std::string& utf8Text, const std::string& rawTail = std::string());

    // Closes the log and reports a failure. On the error path the log is left
    // to its destructor, which writes out and closes it without a second error.
    void close() { sink_.close(); }

private:
    RunWindow& window_;
    fsys::TextSink sink_;
};

} // namespace sorvane::run
