/*
 * Converts one code point at a time in both directions. `narrow` joins surrogate pairs before it
 * writes bytes, and `widen` decodes bytes and splits large code points into pairs again. A
 * surrogate without its partner passes through as a code point of its own.
 */
#include "base/wide.h"

#include "base/utf8.h"

namespace sorvane::base {

namespace {

constexpr wchar_t kReplacement = 0xFFFD;

bool isHighSurrogate(unsigned unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(unsigned unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

void appendUtf8(std::string& out, unsigned codePoint)
{
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

void appendUtf16(std::wstring& out, unsigned codePoint)
{
    if (codePoint < 0x10000) {
        out += static_cast<wchar_t>(codePoint);
    } else {
        // U+1F600 leaves 0xF600: the upper ten bits, 0x3D, give 0xD83D and the lower ten, 0x200,
        // give 0xDE00.
        codePoint -= 0x10000;
        out += static_cast<wchar_t>(0xD800 + (codePoint >> 10));
        out += static_cast<wchar_t>(0xDC00 + (codePoint & 0x3FF));
    }
}

} // namespace

std::string narrow(const wchar_t* text, std::size_t length)
{
    std::string out;
    out.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
        unsigned unit = static_cast<unsigned>(text[i]) & 0xFFFF;
        if (isHighSurrogate(unit) && i + 1 < length && isLowSurrogate(static_cast<unsigned>(text[i + 1]))) {
            // Reverses the split: 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The
            // extra `++i` skips the low half, which would otherwise be written a second time.
            unit = 0x10000 + ((unit - 0xD800) << 10) + (static_cast<unsigned>(text[i + 1]) - 0xDC00);
            ++i;
        }
        appendUtf8(out, unit);
    }
    return out;
}

std::string narrow(const std::wstring& text)
{
    return narrow(text.data(), text.size());
}

std::wstring widen(const std::string& text)
{
    std::wstring out;
    // Enough for any input, since a sequence never yields more units than it has bytes: four bytes
    // give two.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t codePoint = 0;
        std::size_t length = decodeUtf8(text, i, codePoint);
        if (length == 0) {
            out += kReplacement;
            // Steps one byte only, so a valid character right after a broken sequence survives: E2
            // 82 41 becomes two replacements and "A".
            ++i;
            continue;
        }
        appendUtf16(out, codePoint);
        i += length;
    }
    return out;
}

} // namespace sorvane::base
