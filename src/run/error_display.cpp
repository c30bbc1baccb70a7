#include "run/error_display.h"

#include "text/encoding.h"
#include "text/texts.h"
#include "text/translation.h"

namespace sorvane::run {

namespace {

using PathForm = std::string (*)(std::string_view);

// The error's two lines with the paths in `form` and the fixed text in the
// language `in`; the second is empty when neither the failed path nor the
// reason is known.
std::pair<std::string, std::string> errorLines(const RunError& error, PathForm form, text::In in)
{
    const std::string prefix =
        in == text::In::userLanguage ? text::tr(error.prefix().c_str()) : error.prefix();
    std::string first = text::errorDisplayText(prefix + form(error.named()));
    std::string second;
    if (!error.failedPath().empty())
        second = form(error.failedPath()) + (error.reason().empty() ? "" : ": ");
    second += error.reason();
    return {std::move(first), text::errorDisplayText(second)};
}

} // namespace

std::string errorBoxText(const std::exception& error)
{
    const auto* runError = dynamic_cast<const RunError*>(&error);
    if (!runError)
        return text::errorDisplayText(error.what());
    auto [first, second] = errorLines(*runError, text::shownPath, text::In::userLanguage);
    return second.empty() ? first : first + "\n" + second;
}

std::string errorLogLine(const RunError& error)
{
    auto [first, second] = errorLines(error, text::loggedPath, text::In::sourceLanguage);
    return second.empty() ? first : first + " " + second;
}

} // namespace sorvane::run
