// Checks the two text encoders against the C library's iconv, an independent
// implementation of UTF-8 and Windows-1251:
//  - toDisplayable always gives valid UTF-8, keeps valid UTF-8 unchanged and
//    is idempotent;
//  - toCp1251 gives one byte per character of valid UTF-8: the character's
//    Windows-1251 byte, or "?" where the code page lacks it;
//  - the input read as Windows-1251 bytes, decoded to UTF-8, encodes back to
//    the same bytes;
//  - shownPath and loggedPath give valid UTF-8 without a control byte and
//    without a character that reorders, hides or breaks a line (the
//    bidirectional controls, zero-width characters, the line and paragraph
//    separators, listed here by hand), from which the escapes lead back to the
//    input's exact bytes; loggedPath's text encodes to Windows-1251 without a
//    single replacement.

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <iconv.h>

#include "text/encoding.h"

namespace {

class Converter {
public:
    Converter(const char* to, const char* from) : cd_(::iconv_open(to, from))
    {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            std::abort();
    }
    // The whole input converted, or false on any invalid or incomplete input.
    bool convert(const std::string& in, std::string& out) const
    {
        ::iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        out.assign(in.size() * 4 + 8, '\0');
        char* inPtr = const_cast<char*>(in.data());
        std::size_t inLeft = in.size();
        char* outPtr = out.data();
        std::size_t outLeft = out.size();
        if (::iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1))
            return false;
        out.resize(out.size() - outLeft);
        return true;
    }

private:
    iconv_t cd_;
};

const Converter& utf8ToUtf32()
{
    static const Converter c("UTF-32LE", "UTF-8");
    return c;
}
const Converter& utf32ToCp1251()
{
    static const Converter c("CP1251", "UTF-32LE");
    return c;
}
const Converter& cp1251ToUtf8()
{
    static const Converter c("UTF-8", "CP1251");
    return c;
}

bool isValidUtf8(const std::string& text)
{
    std::string ignored;
    return utf8ToUtf32().convert(text, ignored);
}

void checkDisplayable(const std::string& input)
{
    const std::string shown = sorvane::text::toDisplayable(input);
    if (!isValidUtf8(shown) || sorvane::text::toDisplayable(shown) != shown)
        std::abort();
    if (isValidUtf8(input) && shown != input)
        std::abort();
}

void checkCp1251OfUtf8(const std::string& input)
{
    const std::string encoded = sorvane::text::toCp1251(input);
    if (encoded.size() > input.size())
        std::abort();
    std::string utf32;
    if (!utf8ToUtf32().convert(input, utf32))
        return;
    if (encoded.size() != utf32.size() / 4)
        std::abort();
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        std::string single;
        const bool mapped = utf32ToCp1251().convert(utf32.substr(i * 4, 4), single);
        const char expected = mapped && single.size() == 1 ? single[0] : '?';
        if (encoded[i] != expected)
            std::abort();
    }
}

void checkCp1251RoundTrip(const std::string& input)
{
    std::string bytes;
    std::string utf8;
    for (char c : input) {
        std::string one;
        if (cp1251ToUtf8().convert(std::string(1, c), one)) { // 0x98 has no character
            bytes += c;
            utf8 += one;
        }
    }
    if (sorvane::text::toCp1251(utf8) != bytes)
        std::abort();
}

// The bytes that a shown path stands for (the POSIX form, where a backslash
// is not the separator): "\\n", "\\r", "\\t", "\\xHH" and "\\\\" undone, every
// other byte as it is. A backslash that starts none of them cannot come out
// of the escaping.
std::string unescaped(const std::string& shown)
{
    const auto hex = [](char c) { return std::string("0123456789abcdef").find(c); };
    std::string bytes;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (shown[i] != '\\') {
            bytes += shown[i];
            continue;
        }
        const char next = i + 1 < shown.size() ? shown[i + 1] : '\0';
        if (next == 'n' || next == 'r' || next == 't' || next == '\\') {
            bytes += next == 'n' ? '\n' : next == 'r' ? '\r' : next == 't' ? '\t' : '\\';
            ++i;
        } else if (next == 'x' && i + 3 < shown.size() && hex(shown[i + 2]) < 16 && hex(shown[i + 3]) < 16) {
            bytes += static_cast<char>(hex(shown[i + 2]) * 16 + hex(shown[i + 3]));
            i += 3;
        } else {
            std::abort();
        }
    }
    return bytes;
}

bool isLineTrick(std::uint32_t cp)
{
    return (cp >= 0x200B && cp <= 0x200F) || (cp >= 0x2028 && cp <= 0x202E) ||
           (cp >= 0x2066 && cp <= 0x2069) || cp == 0x061C || cp == 0xFEFF || cp == 0x2060;
}

void checkEscapedPaths(const std::string& input)
{
    for (const std::string& shown : {sorvane::text::shownPath(input), sorvane::text::loggedPath(input)}) {
        std::string utf32;
        if (!utf8ToUtf32().convert(shown, utf32))
            std::abort();
        for (std::size_t i = 0; i + 4 <= utf32.size(); i += 4) {
            std::uint32_t cp = 0;
            for (std::size_t k = 4; k-- > 0;)
                cp = (cp << 8) | static_cast<unsigned char>(utf32[i + k]);
            if (isLineTrick(cp))
                std::abort();
        }
        for (char c : shown) {
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                std::abort();
        }
        if (unescaped(shown) != input)
            std::abort();
    }
    const std::string logged = sorvane::text::loggedPath(input);
    const std::string encoded = sorvane::text::toCp1251(logged);
    if (std::count(encoded.begin(), encoded.end(), '?') != std::count(logged.begin(), logged.end(), '?'))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 2048)
        return 0;
    const std::string input(reinterpret_cast<const char*>(data), size);
    checkDisplayable(input);
    checkCp1251OfUtf8(input);
    checkCp1251RoundTrip(input);
    checkEscapedPaths(input);
    return 0;
}
