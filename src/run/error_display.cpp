#include "run/error_display.h"

#include "text/encoding.h"
#include "text/texts.h"
#include "text/translation.h"

namespace sorvane::text {

namespace {

using PathForm = std::string (*)(std::string_view);

// The error's two lines with the paths in `form` and the fixed text in the
// language `in`; the second is empty when neither the failed path nor the
// reason is known.
std::pair<std::string, std::string> errorLines(const run::RunError& error, PathForm form, In in)
{
    const std::string prefix = in == In::userLanguage ? tr(error.prefix().c_str()) : error.prefix();
    std::string first = errorDisplayText(prefix + form(error.named()));
    std::string second;
    if (!error.failedPath().empty())
        second = form(error.failedPath()) + (error.reason().empty() ? "" : ": ");
    second += error.reason();
    return {std::move(first), errorDisplayText(second)};
}

} // namespace

std::string errorDisplayText(const std::string& message)
{
    if (!message.empty() && static_cast<unsigned char>(message.back()) > 0x2E)
        return message + ".";
    return message;
}

std::string errorBoxText(const std::exception& error)
{
    const auto* runError = dynamic_cast<const run::RunError*>(&error);
    if (!runError)
        return errorDisplayText(error.what());
    auto [first, second] = errorLines(*runError, shownPath, In::userLanguage);
    return second.empty() ? first : first + "\n" + second;
}

std::string errorLogLine(const run::RunError& error)
{
    auto [first, second] = errorLines(error, loggedPath, In::sourceLanguage);
    return second.empty() ? first : first + " " + second;
}

} // namespace sorvane::text
