#include "text/encoding.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "base/separator.h"
#include "base/utf8.h"
#include "text/format_characters.h"

namespace sorvane::text {

namespace {

// Code points of Windows-1251 bytes 0x80 to 0xBF (0x98 is unassigned); bytes
// 0xC0 to 0xFF are U+0410 to U+044F.
constexpr char16_t kHighHalf[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0000, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

char cp1251Byte(char32_t cp)
{
    if (cp < 0x80)
        return static_cast<char>(cp);
    if (cp >= 0x0410 && cp <= 0x044F)
        return static_cast<char>(0xC0 + (cp - 0x0410));
    for (unsigned i = 0; i < 64; ++i) {
        if (kHighHalf[i] != 0 && kHighHalf[i] == cp)
            return static_cast<char>(0x80 + i);
    }
    return '?';
}

} // namespace

namespace {

// The length of the valid UTF-8 sequence at `pos` of `bytes` (its code
// point in `cp`), 0 where none starts there.
std::size_t sequenceAt(std::string_view bytes, std::size_t pos, char32_t& cp)
{
    if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
        cp = static_cast<unsigned char>(bytes[pos]);
        return 1;
    }
    const std::size_t length = base::decodeUtf8(bytes, pos, cp);
    // Not valid UTF-8: a surrogate stands only in a Windows name.
    return length != 0 && base::isSurrogate(cp) ? 0 : length;
}

// Calls `valid(codePoint, sequence)` for each valid UTF-8 sequence of `bytes`
// and `invalid()` for each byte that does not start one.
template <typename Valid, typename Invalid>
void forEachSequence(std::string_view bytes, Valid valid, Invalid invalid)
{
    for (std::size_t pos = 0; pos < bytes.size();) {
        char32_t cp = 0;
        const std::size_t length = sequenceAt(bytes, pos, cp);
        if (length == 0) {
            invalid();
            ++pos;
        } else {
            valid(cp, bytes.substr(pos, length));
            pos += length;
        }
    }
}

} // namespace

std::string toCp1251(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    forEachSequence(
        utf8, [&](char32_t cp, std::string_view) { out += cp1251Byte(cp); }, [&] { out += '?'; });
    return out;
}

std::string toDisplayable(std::string_view bytes)
{
    // Valid stretches are copied whole: most text has no byte to replace.
    std::string out;
    std::size_t copied = 0; // the bytes before it are in `out`
    for (std::size_t pos = 0; pos < bytes.size();) {
        char32_t cp = 0;
        const std::size_t length = sequenceAt(bytes, pos, cp);
        if (length != 0) {
            pos += length;
            continue;
        }
        out.append(bytes.substr(copied, pos - copied));
        out += "\xEF\xBF\xBD";
        copied = ++pos;
    }
    out.append(bytes.substr(copied));
    return out;
}

namespace {

bool isControl(char32_t cp)
{
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
}

// A character that a terminal or a viewer acts on without drawing it: a
// bidirectional control would reorder the rest of the line, a zero-width one
// makes two names look alike, a line or paragraph separator breaks the line.
bool isInvisibleFormat(char32_t cp)
{
    if (cp < kFormatCharacters[0].first)
        return false;
    const auto* const end = std::end(kFormatCharacters);
    const auto* const range =
        std::upper_bound(std::begin(kFormatCharacters), end, cp,
                         [](char32_t c, const CodePointRange& r) { return c < r.first; });
    return cp <= std::prev(range)->last;
}

void appendEscaped(std::string& out, unsigned char byte)
{
    static const char kHex[] = "0123456789abcdef";
    switch (byte) {
    case '\n':
        out += "\\n";
        return;
    case '\r':
        out += "\\r";
        return;
    case '\t':
        out += "\\t";
        return;
    default:
        out += "\\x";
        out += kHex[byte >> 4];
        out += kHex[byte & 0x0F];
    }
}

void appendEscaped(std::string& out, std::string_view sequence)
{
    for (char byte : sequence)
        appendEscaped(out, static_cast<unsigned char>(byte));
}

// shownPath, with `keep` deciding which valid, non-control characters stand as they are.
template <typename Keep> std::string escapedPath(std::string_view bytes, Keep keep)
{
    // Most paths are printable ASCII, which every text keeps as it is.
    const bool plain = std::all_of(bytes.begin(), bytes.end(), [](char c) {
        return c >= 0x20 && c < 0x7F && (c != '\\' || base::kSeparator == '\\');
    });
    if (plain)
        return std::string(bytes);
    std::string out;
    out.reserve(bytes.size());
    std::size_t pos = 0;
    forEachSequence(
        bytes,
        [&](char32_t cp, std::string_view sequence) {
            pos += sequence.size();
            if (cp == '\\' && base::kSeparator != '\\')
                out += "\\\\";
            else if (isControl(cp) || isInvisibleFormat(cp) || !keep(cp))
                appendEscaped(out, sequence);
            else
                out.append(sequence);
        },
        [&] { appendEscaped(out, static_cast<unsigned char>(bytes[pos++])); });
    return out;
}

} // namespace

std::string shownPath(std::string_view bytes)
{
    return escapedPath(bytes, [](char32_t) { return true; });
}

std::string loggedPath(std::string_view bytes)
{
    return escapedPath(bytes, [](char32_t cp) { return cp1251Byte(cp) != '?' || cp == '?'; });
}

} // namespace sorvane::text
