/*
 * Writes report lines to a sink in Windows-1251 and drops them while it is not open.
 */
#include "run/report_log.h"

#include "text/encoding.h"
#include "run/error_display.h"
#include "text/texts.h"

namespace sorvane::run {

void ReportLog::openIn(const fsys::FileServices& services, const fsys::Folder& dir)
{
    sink_.open(services, dir, text::kReportFileName);
}

void ReportLog::line(const std::string& utf8Text)
{
    if (sink_.isOpen())
        sink_.writeLine(text::toCp1251(utf8Text));
}

void ReportLog::closeAfterError(const RunError& error) noexcept
{
    if (!sink_.isOpen())
        return;
    try {
        line(run::errorLogLine(error));
    } catch (...) {
    }
    // A try of its own, so the sink is closed even when writing the last line failed.
    try {
        sink_.close();
    } catch (...) {
    }
}

} // namespace sorvane::run
