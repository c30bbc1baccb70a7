// Made by tools/update-format-characters from the Unicode Character Database
// 14.0.0 (categories Cf, Zl, Zp); run it again rather than editing this file.
#pragma once

namespace sorvane::text {

struct CodePointRange {
    char32_t first;
    char32_t last;
};

// Sorted, not overlapping, not adjacent.
inline constexpr CodePointRange kFormatCharacters[] = {
    {0x000AD, 0x000AD}, // SOFT HYPHEN
    {0x00600, 0x00605}, // ARABIC NUMBER SIGN ...
    {0x0061C, 0x0061C}, // ARABIC LETTER MARK
    {0x006DD, 0x006DD}, // ARABIC END OF AYAH
    {0x0070F, 0x0070F}, // SYRIAC ABBREVIATION MARK
    {0x00890, 0x00891}, // ARABIC POUND MARK ABOVE ...
    {0x008E2, 0x008E2}, // ARABIC DISPUTED END OF AYAH
    {0x0180E, 0x0180E}, // MONGOLIAN VOWEL SEPARATOR
    {0x0200B, 0x0200F}, // ZERO WIDTH SPACE ...
    {0x02028, 0x0202E}, // LINE SEPARATOR ...
    {0x02060, 0x02064}, // WORD JOINER ...
    {0x02066, 0x0206F}, // LEFT-TO-RIGHT ISOLATE ...
    {0x0FEFF, 0x0FEFF}, // ZERO WIDTH NO-BREAK SPACE
    {0x0FFF9, 0x0FFFB}, // INTERLINEAR ANNOTATION ANCHOR ...
    {0x110BD, 0x110BD}, // KAITHI NUMBER SIGN
    {0x110CD, 0x110CD}, // KAITHI NUMBER SIGN ABOVE
    {0x13430, 0x13438}, // EGYPTIAN HIEROGLYPH VERTICAL JOINER ...
    {0x1BCA0, 0x1BCA3}, // SHORTHAND FORMAT LETTER OVERLAP ...
    {0x1D173, 0x1D17A}, // MUSICAL SYMBOL BEGIN BEAM ...
    {0xE0001, 0xE0001}, // LANGUAGE TAG
    {0xE0020, 0xE007F}, // TAG SPACE ...
};

} // namespace sorvane::text
