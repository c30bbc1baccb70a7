#include "run/report_log.h"

#include "fileops/walk.h"
#include "run/encoding.h"
#include "run/texts.h"

namespace sorvane::run {

void ReportLog::openIn(const std::string& dir)
{
    sink_.open(fileops::joinPath(dir, text::kReportFileName));
}

void ReportLog::line(const std::string& utf8Text, const std::string& rawTail)
{
    if (sink_.isOpen() && window_.reportChecked())
        sink_.writeLine(text::toCp1251(utf8Text) + rawTail);
}

} // namespace sorvane::run
