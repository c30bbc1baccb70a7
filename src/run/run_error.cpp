/*
 * Turns whatever exception ended a step into one RunError with the named path and, when known, the
 * failed file and the reason.
 */
#include "run/run_error.h"

#include <new>

#include "fsys/io_error.h"
#include "text/encoding.h"
#include "text/texts.h"
#include "text/translation.h"

namespace sorvane::run {

// what() gets the translated prefix, while prefix_ keeps the text as passed in.
RunError::RunError(const std::string& prefix, const std::string& named, const std::string& failedPath,
                   const std::string& reason)
    : std::runtime_error(text::tr(prefix.c_str()) + text::shownPath(named)), prefix_(prefix), named_(named),
      failedPath_(failedPath), reason_(reason)
{
}

std::string reasonOf(int code)
{
    return code == fsys::kErrorReadOnly ? text::readOnlyReason() : fsys::systemMessage(code);
}

RunError runErrorFromCurrent(const std::string& prefix, const std::string& named)
{
    try {
        // Rethrown so that the clauses below can sort it by type, with bad_alloc ahead of its base
        // std::exception. With no exception being handled, this would call std::terminate.
        throw;
    } catch (const fsys::IoError& error) {
        return RunError(prefix, named, error.path(), reasonOf(error.code()));
    } catch (const std::bad_alloc&) {
        return RunError(prefix, named, std::string(), fsys::systemMessage(fsys::kErrorNoMemory));
    } catch (const std::exception& error) {
        return RunError(prefix, named, std::string(), error.what());
    } catch (...) {
        return RunError(prefix, named);
    }
}

} // namespace sorvane::run
