/*
 * Reads the length and the first payload bits from the lead byte, then folds in six bits from each
 * later byte. It keeps no state; the caller moves on by the returned length.
 */
#include "base/utf8.h"

namespace sorvane::base {

std::size_t decodeUtf8(std::string_view bytes, std::size_t pos, char32_t& codePoint)
{
    const auto byte = [&bytes](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
    // Read before the length check below, so `pos` must be less than `bytes.size()`.
    const unsigned first = byte(pos);
    std::size_t length;
    // The allowed range of the second byte; later bytes are 0x80 to 0xBF.
    unsigned low = 0x80, high = 0xBF;
    if (first < 0x80) {
        codePoint = first;
        return 1;
    } else if (first >= 0xC2 && first <= 0xDF) {
        length = 2;
        codePoint = first & 0x1F;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3;
        codePoint = first & 0x0F;
        if (first == 0xE0)
            low = 0xA0; // shorter forms
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4;
        codePoint = first & 0x07;
        if (first == 0xF0)
            low = 0x90; // shorter forms
        if (first == 0xF4)
            high = 0x8F; // above U+10FFFF
    } else {
        return 0;
    }
    if (pos + length > bytes.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned next = byte(pos + k);
        if (next < (k == 1 ? low : 0x80u) || next > (k == 1 ? high : 0xBFu))
            return 0;
        // The bytes E2 82 AC go from 0x02 to 0x82 to 0x20AC. A failure midway leaves a partial
        // value here, so only a non-zero return makes `codePoint` usable.
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    return length;
}

} // namespace sorvane::base
