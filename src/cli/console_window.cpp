/*
 * Turns the events of a run into console output. Each event method builds a text and passes it to
 * printLine or printError, and many also pass a path with a JSON object to printRecord. printLine
 * acts only in the text format and printRecord only in the -0 and --json formats, so event methods
 * can call both without checking first. The output methods share the state of the progress line,
 * which has to be erased before other text appears, and of standard output, which is given up once
 * its reader has gone.
 */
#include "cli/console_window.h"

#include "cli/json_lines.h"
#include "cli/types_typos.h"

#include <cerrno>
#include "text/encoding.h"
#include "run/error_display.h"
#include "text/texts.h"
#include "text/translation.h"

namespace sorvane::cli {

namespace {
// A run shorter than this shows no progress at all; after it, the line is
// rewritten at most this often.
constexpr auto kProgressDelay = std::chrono::milliseconds(500);
// Measured from the last line drawn: with calls at 450, 520, 580 and 620 ms after the start, those
// at 520 and 620 draw. The first is within the delay, the third only 60 ms after the second.
constexpr auto kProgressInterval = std::chrono::milliseconds(100);
} // namespace

// Copies the options but only borrows the two streams, which must outlive this object because the
// destructor may still write to `err`. `lastProgress_` is set from `started_`, so `started_` has
// to stay declared before it in the class.
ConsoleWindow::ConsoleWindow(const Options& options, std::FILE* out, std::FILE* err, bool progressOnTerminal)
    : options_(options), out_(out), err_(err), progressOnTerminal_(progressOnTerminal && !options.quiet),
      started_(std::chrono::steady_clock::now()), lastProgress_(started_)
{
}

ConsoleWindow::~ConsoleWindow()
{
    // Otherwise whatever is printed next on the terminal, such as the shell's prompt, would land
    // on a leftover progress line.
    clearProgress();
}

void ConsoleWindow::printLine(const std::string& text)
{
    // Quiet silences the text lines only; printRecord does not look at it.
    if (options_.quiet || options_.output != OutputFormat::text)
        return;
    // Both streams may share one terminal, so the progress line is erased first, or the text would
    // be appended to it.
    clearProgress();
    std::string line = text::toDisplayable(text);
    line += '\n';
    writeOut(line);
}

void ConsoleWindow::printError(const std::string& text)
{
    clearProgress();
    // Standard output may be buffered while standard error is flushed at once. Writing out the
    // pending lines first keeps the two in the order of the events when both go to the same place.
    flushOut();
    std::string line = text::toDisplayable(text);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), err_);
    std::fflush(err_);
}

void ConsoleWindow::setStatus(const std::string& text)
{
    // An empty status would otherwise print a blank line.
    if (!text.empty())
        printLine(text);
}

void ConsoleWindow::linkPassedOver(const std::string& path)
{
    if (options_.verbose)
        printLine(text::cli::linkPassedOver(text::shownPath(path)));
}

void ConsoleWindow::notLinkOwners(const std::string& path)
{
    if (options_.verbose)
        printLine(text::cli::notLinkOwners(text::shownPath(path)));
    // The test for JSON, though printRecord already ignores the text format, keeps this path out
    // of the -0 list. The other methods with this test do it for the same reason.
    if (options_.output == OutputFormat::json)
        printRecord(path, [&] { return json::fileObject("not-link-owners", path); });
}

void ConsoleWindow::fileFound(const std::string& path)
{
    if (options_.verbose)
        printLine(text::cli::foundFile(text::shownPath(path)));
}

bool ConsoleWindow::showsFilesFound() const
{
    // The same condition as in fileFound, so false means that fileFound would print nothing.
    // Change the two together.
    return options_.verbose;
}

template <typename MakeJson>
void ConsoleWindow::printRecord(const std::string& path, const MakeJson& jsonObject)
{
    if (options_.output == OutputFormat::text)
        return;
    clearProgress();
    // With -0 the path goes out byte for byte, not through shownPath, so that a reader can open
    // it. `jsonObject` is not called then.
    std::string record = options_.output == OutputFormat::nul ? path : jsonObject();
    // Appended as a char: the string literal "\0" would count as empty and add no terminator.
    record += options_.output == OutputFormat::nul ? '\0' : '\n';
    writeOut(record);
}

void ConsoleWindow::printRecord(const std::string& path, const std::string& jsonObject)
{
    // The lambda selects the template overload; passing the string itself would call this method
    // again without end.
    printRecord(path, [&] { return jsonObject; });
}

void ConsoleWindow::markRemoved(const std::string& path, bool named, std::uint64_t otherNames,
                                const run::ChangedBackup& backup)
{
    tellChanged(path, named, text::tr(text::kChangedLinePrefix) + text::shownPath(path), std::string(),
                otherNames, backup);
}

void ConsoleWindow::madeUtf8(const std::string& path, bool named, const std::string& markName,
                             std::uint64_t otherNames, const run::ChangedBackup& backup)
{
    // Extra members begin with their own comma, as they are appended to others. `markName` is not
    // escaped, so it must hold no quote or backslash.
    tellChanged(path, named, text::madeUtf8Text(text::shownPath(path), markName),
                ",\"encoding\":\"" + markName + "\"", otherNames, backup);
}

void ConsoleWindow::tellChanged(const std::string& path, bool named, const std::string& line,
                                const std::string& jsonMembers, std::uint64_t otherNames,
                                const run::ChangedBackup& backup)
{
    const std::string shown = text::shownPath(path);
    // A named file's change came as a status text already.
    if (!named)
        printLine(line);
    if (options_.verbose && otherNames != 0)
        printLine(text::otherNamesText(shown, otherNames));
    if (options_.verbose && !backup.at.empty())
        printLine(text::backupMadeText(text::shownPath(backup.at)));
    // Members are added in a fixed order, and those with nothing to tell are left out: an
    // `otherNames` of 2 adds `,"other_names":2`, while 0 adds nothing. The lambda captures by
    // reference, which is fine because printRecord calls it before returning.
    printRecord(path, [&] {
        std::string members = jsonMembers;
        if (otherNames != 0)
            members += ",\"other_names\":" + std::to_string(otherNames);
        if (!backup.at.empty())
            members += json::pathMember("backup", backup.at);
        if (!backup.notMade.empty()) {
            // Told on standard error as it happened (backupSkipped); here on
            // the change it belongs to.
            bool exact = true;
            members += json::pathMember("backup_not_made", backup.notMade) +
                       ",\"backup_not_made_reason\":" + json::quoted(backup.whyNotMade, exact);
        }
        return json::fileObject("changed", path, members);
    });
}

void ConsoleWindow::notTextInItsForm(const std::string& path, const std::string& markName,
                                     std::uint64_t offset)
{
    printError(text::notTextText(text::shownPath(path), markName, offset));
    if (options_.output == OutputFormat::json)
        printRecord(path, [&] {
            return json::fileObject(
                "not-text", path, ",\"encoding\":\"" + markName + "\",\"offset\":" + std::to_string(offset));
        });
}

void ConsoleWindow::markFound(const std::string& path)
{
    printLine(text::shownPath(path));
    printRecord(path, [&] { return json::fileObject("marked", path); });
}

void ConsoleWindow::markKept(const std::string& path)
{
    if (options_.verbose)
        printLine(text::cli::markKept(text::shownPath(path)));
    // Not a path of -0's list, which holds the marked and the changed files.
    if (options_.output == OutputFormat::json)
        printRecord(path, [&] { return json::fileObject("kept", path); });
}

void ConsoleWindow::otherMarkFound(const std::string& path, const std::string& markName)
{
    if (options_.toUtf8) {
        // A file a run with --to-utf8 would change: listed as a marked file
        // is, with its form.
        printLine(options_.verbose ? text::cli::toUtf8Listed(text::shownPath(path), markName)
                                   : text::shownPath(path));
        // The empty JSON text is not used, since -0 prints the path alone. The JSON format gets
        // its record below, whether or not --to-utf8 is set.
        if (options_.output == OutputFormat::nul)
            printRecord(path, std::string());
    } else if (!options_.quiet) {
        printError(text::cli::otherMarkNote(text::shownPath(path), markName));
    }
    if (options_.output == OutputFormat::json)
        printRecord(path, [&] {
            return json::fileObject("other-mark", path,
                                    ",\"mark\":\"" + markName + "\",\"encoding\":\"" + markName + "\"");
        });
}

void ConsoleWindow::backupFound(const std::string& path, const std::string& backup, bool removed)
{
    const std::string shown = text::shownPath(backup);
    printLine(removed ? text::cli::backupRemoved(shown) : shown);
    // The backup is the record's main path here, so with -0 the list holds backups; restoreFound
    // passes the restored file first instead.
    printPair(removed ? "backup-removed" : "backup", backup, "file", path);
}

void ConsoleWindow::notABackup(const std::string& path, const std::string& backup)
{
    printError(text::cli::notABackup(text::shownPath(backup), text::shownPath(path)));
    printPair("not-a-backup", backup, "file", path);
}

void ConsoleWindow::restoreFound(const std::string& path, const std::string& backup, bool restored)
{
    const std::string shown = text::shownPath(path);
    printLine(restored ? text::cli::restored(shown) : shown);
    printPair(restored ? "restored" : "restorable", path, "backup", backup);
}

void ConsoleWindow::notRestored(const std::string& path, const std::string& backup)
{
    printError(text::cli::notRestored(text::shownPath(path), text::shownPath(backup)));
    printPair("not-restored", path, "backup", backup);
}

void ConsoleWindow::backupOutdated(const std::string& path, const std::string& backup)
{
    // Only the message depends on --restore; the record is the same in both cases.
    printError(options_.restore
                   ? text::cli::notRestoredChangedSince(text::shownPath(path), text::shownPath(backup))
                   : text::cli::outdatedBackup(text::shownPath(backup), text::shownPath(path)));
    printPair("outdated-backup", backup, "file", path);
}

void ConsoleWindow::typeUnmatched(const std::string& pattern)
{
    if (!options_.quiet)
        printError(text::cli::typeUnmatched(text::shownPath(pattern), unmatchedTypeSuggestion(pattern)));
}

void ConsoleWindow::printPair(std::string_view type, const std::string& path, std::string_view otherName,
                              const std::string& other)
{
    // With -0 only `path` is written and `other` is dropped, so the order of the arguments decides
    // which of the two files is listed.
    printRecord(path, [&] { return json::fileObject(type, path, json::pathMember(otherName, other)); });
}

void ConsoleWindow::backupSkipped(const std::string& warning)
{
    printError(warning);
}

void ConsoleWindow::fileUnreadable(const std::string& path, const std::string& reason)
{
    printError(text::unreadableText(text::shownPath(path), reason));
    if (options_.output == OutputFormat::json) {
        bool exact = true;
        printRecord(path, [&] {
            return json::fileObject("unreadable", path, ",\"reason\":" + json::quoted(reason, exact));
        });
    }
}

void ConsoleWindow::folderUnreadable(const std::string& path, const std::string& reason)
{
    printError(text::unreadableFolderText(text::shownPath(path), reason));
    if (options_.output == OutputFormat::json) {
        bool exact = true;
        printRecord(path, [&] {
            return json::fileObject("unreadable-directory", path,
                                    ",\"reason\":" + json::quoted(reason, exact));
        });
    }
}

void ConsoleWindow::markedReadOnly(const std::string& path)
{
    // Quiet drops the message but not the JSON record below.
    if (!options_.quiet)
        printError(text::cli::readOnlyMarked(text::shownPath(path)));
    if (options_.output == OutputFormat::json)
        printRecord(path, [&] { return json::fileObject("read-only", path); });
}

void ConsoleWindow::fileTooLarge(const std::string& path)
{
    printError(text::tooLargeText(text::shownPath(path)));
    if (options_.output == OutputFormat::json)
        printRecord(path, [&] { return json::fileObject("too-large", path); });
}

void ConsoleWindow::fileFailed(const run::RunError& error)
{
    // Counted before any output, so the total does not depend on the format or on whether writing
    // succeeds.
    ++filesFailed_;
    printError(run::errorBoxText(error));
    if (options_.output == OutputFormat::json) {
        printRecord(error.named(), [&] {
            bool exact = true;
            std::string members;
            // The record is filed under the named path; the path that failed is added only when it
            // is a different one.
            if (error.failedPath() != error.named())
                members += json::pathMember("failed_path", error.failedPath());
            return json::fileObject("failed", error.named(),
                                    members + ",\"reason\":" + json::quoted(error.reason(), exact));
        });
    }
}

void ConsoleWindow::writeOut(const std::string& bytes)
{
    if (outClosed_)
        return;
    // Written by length, since a -0 record contains a NUL byte. A failure may show only at a later
    // write or flush, because stdio buffers the bytes.
    if (std::fwrite(bytes.data(), 1, bytes.size(), out_) != bytes.size())
        outputFailed();
}

void ConsoleWindow::flushOut()
{
    if (!outClosed_ && std::fflush(out_) != 0)
        outputFailed();
}

void ConsoleWindow::outputFailed()
{
    // The reader went away (`sorvane-cli -v DIR | head`): the output stops
    // there, the run goes on to its end; the exit status is the run's.
    if (errno == EPIPE)
        outClosed_ = true;
}

void ConsoleWindow::progress(std::size_t done, std::size_t total)
{
    if (!progressOnTerminal_)
        return;
    const auto now = std::chrono::steady_clock::now();
    // The final call, with `done` equal to `total`, skips both time limits so that a line on show
    // ends at its full count.
    if (done < total && (now - started_ < kProgressDelay || now - lastProgress_ < kProgressInterval))
        return;
    // A run that has no line on show, being short or just cleared, does not get one at its end.
    if (done == total && !progressShown_)
        return;
    lastProgress_ = now;
    // Pending output has to appear before the line is drawn, or a later flush would write it onto
    // the line.
    flushOut();
    // The carriage return goes back to the first column, and the escape sequence erases what a
    // longer earlier text left behind.
    std::string line = "\r" + text::cli::progress(done, total) + "\033[K";
    std::fwrite(line.data(), 1, line.size(), err_);
    std::fflush(err_);
    progressShown_ = true;
}

void ConsoleWindow::clearProgress()
{
    // Makes the call free when nothing is drawn, and keeps escape sequences out of standard error
    // when it is not a progress terminal.
    if (!progressShown_)
        return;
    std::fputs("\r\033[K", err_);
    std::fflush(err_);
    progressShown_ = false;
}

} // namespace sorvane::cli
