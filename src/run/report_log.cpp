#include "run/report_log.h"

#include "run/encoding.h"
#include "run/texts.h"

namespace sorvane::run {

void ReportLog::openIn(const fsys::Folder& dir)
{
    sink_.open(window_.fileServices(), dir, text::kReportFileName);
}

void ReportLog::line(const std::string& utf8Text, const std::string& rawTail)
{
    if (sink_.isOpen() && window_.reportChecked())
        sink_.writeLine(text::toCp1251(utf8Text) + rawTail);
}

} // namespace sorvane::run
