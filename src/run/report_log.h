#pragma once

#include <string>

#include "fsys/text_sink.h"
#include "run/run_error.h"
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
    // One line: the UTF-8 text in Windows-1251. Paths in it are to be given
    // as loggedPath gives them, so that they come out whole.
    void line(const std::string& utf8Text);

    // Closes the log and reports a failure. On the error path the log is left
    // to closeAfterError or to its destructor, which close it without a second error.
    void close() { sink_.close(); }

    // Ends the log of a step that failed with `error`: the error as the last
    // line, so a log read later shows that the run did not finish, then the
    // close. A failure of either is not reported: the step already ends with
    // its error.
    void closeAfterError(const RunError& error) noexcept;

private:
    RunWindow& window_;
    fsys::TextSink sink_;
};

} // namespace sorvane::run
