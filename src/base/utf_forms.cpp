/*
 * Recognises a byte order mark and turns the UTF-16 or UTF-32 after it into UTF-8. feed() first
 * completes the unit the last chunk cut, then converts the whole units in a loop made for the
 * form, then carries the leftover bytes. takeUnit() judges ranges and surrogates, and its waiting
 * half outlives the chunk. finish() must come last, as it turns a half or a cut unit still waiting
 * into a fault. A fault is never cleared, so each text needs its own converter.
 */
#include "base/utf_forms.h"

namespace sorvane::base {

namespace {

// Built by shifts, so neither the machine's byte order nor the alignment of `p` matters; two or
// four bytes, by the form, must be readable there.
std::uint32_t unitAt(const unsigned char* p, UtfForm form)
{
    switch (form) {
    case UtfForm::utf16le:
        return p[0] | (std::uint32_t(p[1]) << 8);
    case UtfForm::utf16be:
        return (std::uint32_t(p[0]) << 8) | p[1];
    case UtfForm::utf32le:
        return p[0] | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
    case UtfForm::utf32be:
        break;
    }
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// Writes one to four bytes without checking room or range: takeUnit() has already refused
// surrogates and values over 0x10FFFF. U+20AC gives E2 82 AC.
char* putUtf8(std::uint32_t c, char* out)
{
    if (c < 0x80) {
        *out++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *out++ = static_cast<char>(0xC0 | (c >> 6));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (c >> 12));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (c >> 18));
        *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

} // namespace

const char* utfFormName(UtfForm form)
{
    switch (form) {
    case UtfForm::utf16le:
        return "UTF-16 LE";
    case UtfForm::utf16be:
        return "UTF-16 BE";
    case UtfForm::utf32le:
        return "UTF-32 LE";
    case UtfForm::utf32be:
        break;
    }
    return "UTF-32 BE";
}

std::optional<UtfForm> utfFormOf(std::string_view head)
{
    // Every mark begins with one of these bytes: most heads end here.
    const unsigned char first = head.empty() ? 1 : static_cast<unsigned char>(head[0]);
    if (first != 0xFF && first != 0xFE && first != 0x00)
        return std::nullopt;
    // Longest first: the UTF-32 LE mark begins with the UTF-16 LE one.
    for (const UtfForm form : {UtfForm::utf32le, UtfForm::utf32be, UtfForm::utf16le, UtfForm::utf16be}) {
        // substr() stops at the end of a short head, so a file of just FF FE fails both four-byte
        // tests and is UTF-16 LE.
        const std::string_view mark = utfFormMark(form);
        if (head.substr(0, mark.size()) == mark)
            return form;
    }
    return std::nullopt;
}

std::string_view utfFormMark(UtfForm form)
{
    switch (form) {
    case UtfForm::utf16le:
        return std::string_view("\xFF\xFE", 2);
    case UtfForm::utf16be:
        return std::string_view("\xFE\xFF", 2);
    case UtfForm::utf32le:
        // The length is given because the literal holds zero bytes: as a C string it would end
        // after FF FE, the UTF-16 LE mark.
        return std::string_view("\xFF\xFE\x00\x00", 4);
    case UtfForm::utf32be:
        break;
    }
    return std::string_view("\x00\x00\xFE\xFF", 4);
}

std::size_t ToUtf8::unitSize() const
{
    return form_ == UtfForm::utf16le || form_ == UtfForm::utf16be ? 2 : 4;
}

void ToUtf8::failAt(UtfFault fault, std::uint64_t offset)
{
    fault_ = fault;
    // `offset` starts after the mark: a bad UTF-16 unit at 4 is reported at 6.
    faultOffset_ = utfFormMark(form_).size() + offset;
}

// One whole unit at `offset` (of the input after the mark).
bool ToUtf8::takeUnit(std::uint32_t unit, std::uint64_t offset, char*& out)
{
    if (unitSize() == 4) {
        if (unit > 0x10FFFF) {
            failAt(UtfFault::beyondUnicode, offset);
            return false;
        }
        if (unit >= 0xD800 && unit <= 0xDFFF) {
            failAt(UtfFault::surrogateCodePoint, offset);
            return false;
        }
        out = putUtf8(unit, out);
        return true;
    }
    if (high_ != 0) {
        if (unit < 0xDC00 || unit > 0xDFFF) {
            // The fault lies with the waiting half, so its offset is reported, not this unit's.
            failAt(UtfFault::loneSurrogate, highAt_);
            return false;
        }
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200, which is U+1F600.
        out = putUtf8(0x10000 + ((high_ - 0xD800) << 10) + (unit - 0xDC00), out);
        high_ = 0;
        return true;
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        high_ = unit;
        highAt_ = offset;
        return true;
    }
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
        failAt(UtfFault::loneSurrogate, offset);
        return false;
    }
    out = putUtf8(unit, out);
    return true;
}

// The whole units of [in, end), with the form known at compile time so that
// the loop reads each unit without asking which form it is.
template <UtfForm F> bool ToUtf8::units(const unsigned char*& in, const unsigned char* end, char*& put)
{
    constexpr std::size_t size = F == UtfForm::utf16le || F == UtfForm::utf16be ? 2 : 4;
    while (static_cast<std::size_t>(end - in) >= size) {
        const std::uint32_t unit = unitAt(in, F);
        // An ASCII unit after a high surrogate must reach takeUnit(), which refuses it; hence the
        // test of high_.
        if (unit < 0x80 && high_ == 0) {
            // ASCII, most of a source file: its own byte.
            *put++ = static_cast<char>(unit);
        } else if (!takeUnit(unit, consumed_, put)) {
            return false;
        }
        in += size;
        consumed_ += size;
    }
    return true;
}

bool ToUtf8::feed(std::string_view bytes, std::string& out)
{
    if (fault_ != UtfFault::none)
        return false;
    const std::size_t size = unitSize();
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = in + bytes.size();
    // A unit gives at most 3 bytes for its 2 (UTF-16) or 4 for its 4; the low
    // half of a pair whose high half came before gives 4 for its 2.
    const std::size_t start = out.size();
    // `put` is not bounds-checked, so this must be an upper limit. The spare 8 cover the pair's
    // extra byte and keep out[start] valid for an empty chunk; four bytes with none carried
    // reserve 14.
    out.resize(start + (bytes.size() + carried_) / 2 * 3 + 8);
    char* put = &out[start];
    bool good = true;

    if (carried_ != 0) {
        // A short chunk may leave the unit still cut; `in` is then at `end` and the steps below
        // convert nothing.
        while (carried_ < size && in != end)
            carry_[carried_++] = *in++;
        if (carried_ == size) {
            good = takeUnit(unitAt(carry_, form_), consumed_, put);
            consumed_ += size;
            carried_ = 0;
        }
    }
    if (good) {
        switch (form_) {
        case UtfForm::utf16le:
            good = units<UtfForm::utf16le>(in, end, put);
            break;
        case UtfForm::utf16be:
            good = units<UtfForm::utf16be>(in, end, put);
            break;
        case UtfForm::utf32le:
            good = units<UtfForm::utf32le>(in, end, put);
            break;
        case UtfForm::utf32be:
            good = units<UtfForm::utf32be>(in, end, put);
            break;
        }
    }
    while (good && in != end)
        carry_[carried_++] = *in++;
    out.resize(static_cast<std::size_t>(put - out.data()));
    return good;
}

bool ToUtf8::finish()
{
    if (fault_ != UtfFault::none)
        return false;
    // The half comes before any cut unit, so it is reported first: UTF-16 LE input 3D D8 00 is a
    // lone surrogate at offset 2, not truncated.
    if (high_ != 0)
        failAt(UtfFault::loneSurrogate, highAt_);
    else if (carried_ != 0)
        failAt(UtfFault::truncated, consumed_);
    return fault_ == UtfFault::none;
}

bool toUtf8(UtfForm form, std::string_view bytes, std::string& out, UtfFault* fault,
            std::uint64_t* faultOffset)
{
    ToUtf8 converter(form);
    out.clear();
    // `bytes` must begin after the mark, which would otherwise come out as U+FEFF and shift the
    // offsets.
    const bool good = converter.feed(bytes, out) && converter.finish();
    if (!good)
        out.clear();
    if (fault)
        *fault = converter.fault();
    if (faultOffset)
        *faultOffset = converter.faultOffset();
    return good;
}

} // namespace sorvane::base
