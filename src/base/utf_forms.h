#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sorvane::base {

// The Unicode encoding forms other than UTF-8 that a byte order mark names.
enum class UtfForm { utf16le, utf16be, utf32le, utf32be };

// The mark of `form`: FF FE, FE FF, FF FE 00 00, 00 00 FE FF.
std::string_view utfFormMark(UtfForm form);

// "UTF-16 LE", "UTF-16 BE", "UTF-32 LE", "UTF-32 BE".
const char* utfFormName(UtfForm form);

// The form whose mark `head`, a file's first bytes (four where the file has
// them), begins with. FF FE 00 00 is the mark of UTF-32 LE, not the UTF-16 LE
// mark followed by the character U+0000: the longer mark is taken first, as
// the common decoders that tell the two apart by the mark do (Python's
// "utf-32" codec and json.detect_encoding, the XML autodetection table). A
// UTF-16 LE text that begins with U+0000 is thus read as UTF-32 LE, where it
// is most often bad (its length or its code points) and left as it is.
std::optional<UtfForm> utfFormOf(std::string_view head);

// Why the bytes after a mark are not text in the form it names.
enum class UtfFault {
    none,
    loneSurrogate,      // UTF-16: a high surrogate not followed by a low one, or a low one alone
    truncated,          // the last unit is cut short (an odd length, or not a multiple of 4)
    beyondUnicode,      // UTF-32: a code point over U+10FFFF
    surrogateCodePoint, // UTF-32: a code point from U+D800 to U+DFFF
};

// Turns the bytes that follow a mark into UTF-8 (without a mark), one chunk at
// a time and in one pass, whatever the chunks' sizes: a unit or a surrogate
// pair cut by a chunk's end is carried to the next. Every character, U+0000
// and the line ends included, comes out as it came in. Memory stays within
// the chunk and its output, for input of any length.
//
// The first bad unit stops the conversion: faultOffset() is its offset in the
// file (the mark counted), and nothing more is converted. What was appended
// before then is the caller's to throw away: a conversion that ends with a
// fault must write nothing.
class ToUtf8 {
public:
    explicit ToUtf8(UtfForm form) : form_(form) {}

    // Appends the UTF-8 of `bytes`, the input that follows what was fed
    // before. Returns false once the input is known to be bad.
    bool feed(std::string_view bytes, std::string& out);
    // The input has ended: a unit cut short or a high surrogate still waiting
    // for its pair is a fault. Returns false when the input was bad.
    bool finish();

    UtfFault fault() const { return fault_; }
    std::uint64_t faultOffset() const { return faultOffset_; }

private:
    std::size_t unitSize() const;
    bool takeUnit(std::uint32_t unit, std::uint64_t offset, char*& out);
    void failAt(UtfFault fault, std::uint64_t offset);
    template <UtfForm F> bool units(const unsigned char*& in, const unsigned char* end, char*& put);

    UtfForm form_;
    UtfFault fault_ = UtfFault::none;
    std::uint64_t faultOffset_ = 0;
    std::uint64_t consumed_ = 0; // input bytes of the whole units taken so far
    unsigned char carry_[4] = {};
    std::size_t carried_ = 0;  // bytes of a unit cut by a chunk's end
    std::uint32_t high_ = 0;   // a high surrogate waiting for its pair
    std::uint64_t highAt_ = 0; // and its offset
};

// Converts a whole text at once; the conversion of a file reads it by chunks
// instead. Returns false (and `out` empty) when the text is bad.
bool toUtf8(UtfForm form, std::string_view bytes, std::string& out, UtfFault* fault = nullptr,
            std::uint64_t* faultOffset = nullptr);

} // namespace sorvane::base
