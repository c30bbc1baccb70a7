/*
 * Copies standard input to standard output through a read and a write callback that share one
 * failure text; whether that text is still empty after the copy decides between kDone and
 * kRunFailed.
 */
#include "cli/filter.h"

#include "base/pattern.h"
#include "cli/cli_main.h"
#include "console/console.h"
#include "fileops/mark_stream.h"
#include "fsys/io_error.h"
#include "text/encoding.h"
#include "text/texts.h"

namespace sorvane::cli {

int runFilter(const std::string& program, const Options& options, const fileops::WalkFilter& walkFilter,
              std::FILE* err)
{
    // Without --path there is no name to test, so the mark goes; the || also keeps an unset
    // filterPath from being dereferenced.
    const bool dropMark = !options.filterPath || walkFilter.takesFileBelowTree(
                                                     base::PatternList(options.types), *options.filterPath);
    std::string failure; // what went wrong, for the user
    const auto read = [&failure](char* buffer, std::size_t size) {
        std::size_t got = 0;
        int error = 0;
        // `got` starts at 0, so a failed read that leaves it alone looks like the end of the input
        // to the copy; only `failure` tells the two apart.
        if (!console::readStandardInput(buffer, size, got, error))
            failure = text::cli::inputUnreadable(fsys::systemMessage(error));
        return got;
    };
    const auto write = [&failure](const char* bytes, std::size_t size) {
        int error = 0;
        if (console::writeStandardOutput(bytes, size, error))
            return true;
        // A reader that went away stops the copy as well, but leaves `failure` empty, so the run
        // still ends with kDone.
        if (!console::isClosedOutput(error))
            failure = text::cli::outputUnwritable(fsys::systemMessage(error));
        return false;
    };
    if (options.toUtf8 && dropMark) {
        fileops::StreamConversion found;
        // An earlier read or write message is kept rather than replaced by one about the text.
        if (!fileops::copyToUtf8(read, write, found) && found.fault != base::UtfFault::none &&
            failure.empty())
            failure = text::cli::inputNotText(found.formName, found.faultOffset);
    } else {
        fileops::copyWithoutMark(read, write, dropMark);
    }
    if (failure.empty())
        return kDone;
    const std::string line = program + ": " + text::toDisplayable(failure) + "\n";
    std::fwrite(line.data(), 1, line.size(), err);
    std::fflush(err);
    return kRunFailed;
}

} // namespace sorvane::cli
