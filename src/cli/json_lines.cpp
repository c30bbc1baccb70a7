/*
 * Builds JSON objects as plain text by appending to strings. quoted() does the escaping and
 * reports through `exact` whether the text stands for the bytes without loss; pathMember() uses
 * that answer to decide whether a base64 copy must follow, and fileObject() wraps the result.
 * summaryObject() chooses the mode and the names of its members from the flags of Summary. Type
 * and member names go out unescaped, so callers must pass names that need no escaping.
 */
#include "cli/json_lines.h"

#include "base/utf8.h"

namespace sorvane::cli::json {

namespace {

constexpr char kHex[] = "0123456789abcdef";

void appendEscapedByte(std::string& out, const char* prefix, unsigned char byte)
{
    out += prefix;
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
}

// The length of the valid UTF-8 sequence at `pos` (a surrogate is not one), or 0.
std::size_t validSequenceLength(std::string_view bytes, std::size_t pos)
{
    char32_t codePoint = 0;
    const std::size_t length = base::decodeUtf8(bytes, pos, codePoint);
    return base::isSurrogate(codePoint) ? 0 : length;
}

// The escape of a character that JSON may hold as it is but that readers of
// JSON Lines may take for a line end (NEL and the line and paragraph
// separators; Python's str.splitlines does), or null. Escaped, the name
// decodes to the same characters: it stays exact.
const char* lineBreakEscape(std::string_view sequence)
{
    if (sequence == "\xC2\x85")
        return "\\u0085";
    if (sequence == "\xE2\x80\xA8")
        return "\\u2028";
    if (sequence == "\xE2\x80\xA9")
        return "\\u2029";
    return nullptr;
}

// Begins with a comma, so the object must already hold a member. The name is not escaped.
void appendMember(std::string& out, const char* name, std::uint64_t value)
{
    out += ",\"";
    out += name;
    out += "\":";
    out += std::to_string(value);
}

} // namespace

// `exact` is cleared here but never set to true, so the caller must do that before the call.
std::string quoted(std::string_view bytes, bool& exact)
{
    std::string out = "\"";
    for (std::size_t pos = 0; pos < bytes.size();) {
        const auto byte = static_cast<unsigned char>(bytes[pos]);
        const std::size_t length = validSequenceLength(bytes, pos);
        if (length == 0) {
            // Two backslashes go out, so byte 0xff decodes to the four characters \xff. A name
            // that really holds those four characters gives the same output, which is why `exact`
            // has to be cleared.
            appendEscapedByte(out, "\\\\x", byte);
            exact = false;
            // Only one byte is skipped, so a valid sequence right after a bad byte is still found
            // and kept.
            ++pos;
            continue;
        }
        // Testing the first byte is enough: in UTF-8 the lead byte of a longer sequence is above
        // 0x7F and cannot equal a quote, a backslash or a control character.
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += static_cast<char>(byte);
        } else if (byte == '\n') {
            out += "\\n";
        } else if (byte == '\r') {
            out += "\\r";
        } else if (byte == '\t') {
            out += "\\t";
        } else if (byte < 0x20) {
            appendEscapedByte(out, "\\u00", byte);
        } else if (const char* escape = lineBreakEscape(bytes.substr(pos, length))) {
            out += escape;
        } else {
            out.append(bytes.substr(pos, length));
        }
        pos += length;
    }
    out += '"';
    return out;
}

std::string base64(std::string_view bytes)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Rounds up to whole groups of three: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = bytes.size() - i < 3 ? bytes.size() - i : 3;
        std::uint32_t group = 0;
        // Bytes past the end count as zero, so a short last group still fills 24 bits and its
        // digits sit in the right place.
        for (std::size_t k = 0; k < 3; ++k)
            group = (group << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        // n bytes need n + 1 digits, and the rest is padding. For the single byte "M" (0x4D) the
        // group is 0x4D0000, its first two digits are 19 and 16, and the result is "TQ==".
        for (std::size_t k = 0; k < 4; ++k)
            out += k <= n ? kAlphabet[(group >> (18 - 6 * k)) & 0x3F] : '=';
    }
    return out;
}

// The result starts with a comma and so must follow another member, as it follows "type" in
// fileObject().
std::string pathMember(std::string_view name, const std::string& path)
{
    bool exact = true;
    std::string out = ",\"";
    out += name;
    out += "\":";
    out += quoted(path, exact);
    if (!exact) {
        out += ",\"";
        out += name;
        out += "_base64\":\"" + base64(path) + "\"";
    }
    return out;
}

std::string fileObject(std::string_view type, const std::string& path, const std::string& extra)
{
    std::string out = "{\"type\":\"";
    out += type;
    out += '"';
    out += pathMember("path", path);
    out += extra;
    out += '}';
    return out;
}

std::string summaryObject(const Summary& summary)
{
    std::string out = "{\"type\":\"summary\",\"mode\":\"";
    // `restore` counts only together with `backups`; alone it leaves the mode at "check" or
    // "strip".
    if (summary.backups && summary.restore)
        out += summary.check ? "list-restore" : "restore";
    else if (summary.backups)
        out += summary.check ? "list-backups" : "remove-backups";
    else
        out += summary.check ? "check" : "strip";
    out += '"';
    appendMember(out, "files", summary.files);
    // The same two counts go out under different names: a listing tells what could be put back, a
    // real restore what was.
    if (summary.backups && summary.restore) {
        appendMember(out, summary.check ? "restorable" : "restored", summary.backupsFound);
        appendMember(out, summary.check ? "not_restorable" : "not_restored", summary.notBackups);
    } else if (summary.backups) {
        appendMember(out, "backups", summary.backupsFound);
        appendMember(out, "not_backups", summary.notBackups);
    }
    if (summary.backups && summary.outdated != 0)
        appendMember(out, "outdated", summary.outdated);
    if (!summary.backups) {
        appendMember(out, "directories", summary.directories);
        appendMember(out, summary.check ? "marked" : "changed",
                     summary.check ? summary.marked : summary.changed);
        if (summary.check)
            appendMember(out, "other_marks", summary.otherMarks);
    }
    if (summary.withoutNewBackup != 0)
        appendMember(out, "without_new_backup", summary.withoutNewBackup);
    if (summary.failed != 0)
        appendMember(out, "failed", summary.failed);
    if (summary.unreadable != 0)
        appendMember(out, "unreadable", summary.unreadable);
    if (summary.unreadableDirectories != 0)
        appendMember(out, "unreadable_directories", summary.unreadableDirectories);
    if (summary.tooLarge != 0)
        appendMember(out, "too_large", summary.tooLarge);
    if (summary.readOnly != 0)
        appendMember(out, "read_only", summary.readOnly);
    if (summary.converted != 0)
        appendMember(out, "converted", summary.converted);
    if (summary.notText != 0)
        appendMember(out, "not_text", summary.notText);
    // `kept` is tested for being set, not for being 0, so a count of 0 is still written when there
    // is one.
    if (summary.kept)
        appendMember(out, "kept", *summary.kept);
    out += ",\"exit_status\":" + std::to_string(summary.exitStatus);
    if (!summary.error.empty()) {
        bool exact = true;
        // `exact` is ignored here: a message with bad bytes shows them as \xHH and gets no base64
        // copy.
        out += ",\"error\":" + quoted(summary.error, exact);
    }
    out += '}';
    return out;
}

} // namespace sorvane::cli::json
