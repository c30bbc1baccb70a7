#include "run/report_log.h"

#include "run/encoding.h"
#include "run/error_display.h"
#include "run/texts.h"

namespace sorvane::run {

void ReportLog::openIn(const fsys::Folder& dir)
{
    sink_.open(window_.fileServices(), dir, text::kReportFileName);
}

void ReportLog::line(const std::string& utf8Text)
{
    if (sink_.isOpen() && window_.reportChecked())
        sink_.writeLine(text::toCp1251(utf8Text));
}

void ReportLog::closeAfterError(const RunError& error) noexcept
{
    try {
        line(text::errorLogLine(error));
    } catch (...) {
    }
    try {
        sink_.close();
    } catch (...) {
    }
}

} // namespace sorvane::run
