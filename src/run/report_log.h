#pragma once

#include <string>

#include "fsys/text_sink.h"
#include "run/run_error.h"

namespace sorvane::run {

// The report log of one named tree. Lines go nowhere until it is opened.
class ReportLog {
public:
    // Creates or empties report-sorvane.log in `dir` through `services`,
    // which refuse a log that others could have planted; throws IoError.
    void openIn(const fsys::FileServices& services, const fsys::Folder& dir);
    bool isOpen() const { return sink_.isOpen(); }
    // One line: the UTF-8 text in Windows-1251. Paths in it are to be given
    // as loggedPath gives them, so that they come out whole.
    void line(const std::string& utf8Text);

    // Closes the log and reports a failure. On the error path the log is left
    // to closeAfterError or to its destructor, which close it without a second error.
    void close() { sink_.close(); }

    // Ends the log of a run that failed with `error`: the error as the last
    // line, so a log read later shows that the run did not finish, then the
    // close. A failure of either is not reported: the run already ends with
    // its error.
    void closeAfterError(const RunError& error) noexcept;

private:
    fsys::TextSink sink_;
};

} // namespace sorvane::run
