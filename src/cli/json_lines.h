#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The objects that --json prints, one a line (JSON Lines).
namespace sorvane::cli::json {

// A JSON string for `bytes`: quotes, backslashes and control characters are
// escaped as JSON requires, valid UTF-8 is kept, and each byte that is not
// part of valid UTF-8 becomes the text \xHH (a backslash in the decoded
// string). `exact` is set to false when such a byte was met.
std::string quoted(std::string_view bytes, bool& exact);

// Standard base64 (RFC 4648, with padding).
std::string base64(std::string_view bytes);

// ,"NAME":PATH: PATH as given; when it holds bytes that are not UTF-8,
// "NAME_base64" follows with its exact bytes.
std::string pathMember(std::string_view name, const std::string& path);

// {"type":TYPE,"path":PATH}: PATH as given; when it holds bytes that are not
// UTF-8, "path_base64" carries its exact bytes. `extra` is appended as
// further members (",\"mark\":\"UTF-16 LE\"").
std::string fileObject(std::string_view type, const std::string& path,
                       const std::string& extra = std::string());

struct Summary {
    bool check = false;
    std::uint64_t files = 0;
    std::uint64_t directories = 0;
    std::uint64_t changed = 0;
    std::uint64_t marked = 0;
    std::uint64_t otherMarks = 0;
    std::uint64_t unreadable = 0;            // a member of its own only when not 0
    std::uint64_t unreadableDirectories = 0; // the same
    std::uint64_t tooLarge = 0;              // the same
    std::uint64_t readOnly = 0;              // the same
    std::uint64_t converted = 0;             // --to-utf8: of changed, files made UTF-8; the same
    std::uint64_t notText = 0;               // --to-utf8: files left, their bytes bad; the same
    std::uint64_t failed = 0;                // --keep-going: files that failed; the same
    std::uint64_t withoutNewBackup = 0;      // of changed, files without a new backup copy; the same
    bool backups = false; // --remove-backups: mode "remove-backups" (with check: "list-backups")
    std::uint64_t backupsFound = 0;
    std::uint64_t notBackups = 0;
    std::uint64_t outdated = 0; // of notBackups, backups whose file changed since; a member only when not 0
    bool restore = false;       // --restore (with backups set): mode "restore" (with check: "list-restore")
    std::optional<std::uint64_t> kept; // with --editorconfig: files that keep their mark
    int exitStatus = 0;
    std::string error; // the error message, empty when the run ended well
};
std::string summaryObject(const Summary& summary);

} // namespace sorvane::cli::json
