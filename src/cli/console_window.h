#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "cli/cli_options.h"
#include "run/run_observer.h"

namespace sorvane::cli {

// The run's observer on a console: the status texts go to standard output
// one text per line, messages go to standard error. On a terminal a long run
// shows its progress on standard error, on one line that is rewritten in
// place. With -0 or --json standard output carries only the paths or the JSON
// objects (quiet or not).
class ConsoleWindow : public run::RunObserver {
public:
    ConsoleWindow(const Options& options, std::FILE* out, std::FILE* err, bool progressOnTerminal);
    ~ConsoleWindow() override;

    void setStatus(const std::string& text) override;
    void fileFound(const std::string& path) override;
    bool showsFilesFound() const override;
    void linkPassedOver(const std::string& path) override;
    void notLinkOwners(const std::string& path) override;
    void progress(std::size_t done, std::size_t total) override;
    void backupSkipped(const std::string& warning) override;
    void fileUnreadable(const std::string& path, const std::string& reason) override;
    void folderUnreadable(const std::string& path, const std::string& reason) override;
    void fileTooLarge(const std::string& path) override;
    void markedReadOnly(const std::string& path) override;
    void fileFailed(const run::RunError& error) override;

    // How many files failed and were reported (with --keep-going).
    std::uint64_t filesFailed() const { return filesFailed_; }

    void markRemoved(const std::string& path, bool named, std::uint64_t otherNames,
                     const run::ChangedBackup& backup) override;
    void markFound(const std::string& path) override;
    void markKept(const std::string& path) override;
    void otherMarkFound(const std::string& path, const std::string& markName) override;
    void madeUtf8(const std::string& path, bool named, const std::string& markName, std::uint64_t otherNames,
                  const run::ChangedBackup& backup) override;
    void notTextInItsForm(const std::string& path, const std::string& markName,
                          std::uint64_t offset) override;
    void backupFound(const std::string& path, const std::string& backup, bool removed) override;
    void notABackup(const std::string& path, const std::string& backup) override;
    void restoreFound(const std::string& path, const std::string& backup, bool restored) override;
    void notRestored(const std::string& path, const std::string& backup) override;
    void backupOutdated(const std::string& path, const std::string& backup) override;
    void typeUnmatched(const std::string& pattern) override;

    // One machine-readable record on standard output: the path ended by NUL
    // (-0) or the JSON object as one line (--json).
    void printRecord(const std::string& path, const std::string& jsonObject);
    // printRecord of a file `path` told together with another, `other`
    // (its backup, or the file a backup is of), as the member `otherName`.
    void printPair(std::string_view type, const std::string& path, std::string_view otherName,
                   const std::string& other);

    // One line on standard output (unless quiet or the output is for
    // machines), shown as valid UTF-8.
    void printLine(const std::string& text);
    // One line on standard error, whatever the verbosity.
    void printError(const std::string& text);

private:
    // A file changed (markRemoved, madeUtf8): its `line`, and its JSON
    // record with `jsonMembers` of its own.
    void tellChanged(const std::string& path, bool named, const std::string& line,
                     const std::string& jsonMembers, std::uint64_t otherNames,
                     const run::ChangedBackup& backup);
    // printRecord with the JSON object made by `jsonObject()`, only when it
    // is printed (never for the text output).
    template <typename MakeJson> void printRecord(const std::string& path, const MakeJson& jsonObject);
    void clearProgress();
    // Standard output, written until its reader has gone (EPIPE).
    void writeOut(const std::string& bytes);
    void flushOut();
    void outputFailed();

    Options options_;
    std::FILE* out_;
    std::FILE* err_;
    bool progressOnTerminal_;
    bool progressShown_ = false;
    bool outClosed_ = false; // standard output's reader has gone
    std::uint64_t filesFailed_ = 0;
    std::chrono::steady_clock::time_point started_;
    std::chrono::steady_clock::time_point lastProgress_;
};

} // namespace sorvane::cli
