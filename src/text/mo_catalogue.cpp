/*
 * Checks a .mo file held in memory and indexes its strings in a hash map of views, from which
 * lookups hand out pointers into those same bytes. fromBytes drives MoReader, whose readHeader
 * must succeed first: it sets the byte order, the count and the table offsets that the string
 * readers rely on. The entry with the empty source supplies the plural rule, other non-empty
 * translations go into the map, and findPlural needs both.
 */
#include "text/mo_catalogue.h"

#include <algorithm>
#include <cstdint>

namespace sorvane::text {

namespace {

constexpr std::uint32_t kMagic = 0x950412de;
constexpr std::uint32_t kMagicSwapped = 0xde120495;

class MoReader {
public:
    MoReader(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}

    bool readHeader()
    {
        if (size_ < 20)
            return false;
        // Read as little-endian whatever the host, so a big-endian file shows up as kMagicSwapped
        // and later words are read the other way round.
        const std::uint32_t magic = word(0, false);
        if (magic != kMagic && magic != kMagicSwapped)
            return false;
        bigEndian_ = magic == kMagicSwapped;
        const std::uint32_t revision = word(4);
        count_ = word(8);
        originals_ = word(12);
        translations_ = word(16);
        // The upper 16 bits are the major revision; the minor one is ignored. Checking both tables
        // here lets string() read an entry without testing its bounds.
        return (revision >> 16) <= 1 && table(originals_) && table(translations_);
    }

    std::uint32_t count() const { return count_; }

    // The i-th original or translated string, or false when it does not lie
    // within the data or lacks its terminating NUL.
    bool original(std::uint32_t i, std::string_view& out) const { return string(originals_, i, out); }
    bool translation(std::uint32_t i, std::string_view& out) const { return string(translations_, i, out); }

private:
    std::uint32_t word(std::size_t at, bool swap) const
    {
        std::uint32_t value = 0;
        for (int k = 0; k < 4; ++k) {
            const int shift = swap ? 8 * (3 - k) : 8 * k;
            value |= std::uint32_t{data_[at + static_cast<std::size_t>(k)]} << shift;
        }
        return value;
    }
    std::uint32_t word(std::size_t at) const { return word(at, bigEndian_); }

    // Each entry is 8 bytes, a length and an offset. Dividing the room left avoids an overflow in
    // count_ * 8: with 100 bytes and an offset of 28, up to 9 entries fit.
    bool table(std::uint32_t offset) const { return offset <= size_ && (size_ - offset) / 8 >= count_; }

    bool string(std::uint32_t tableOffset, std::uint32_t i, std::string_view& out) const
    {
        const std::size_t entry = tableOffset + std::size_t{i} * 8;
        const std::uint32_t length = word(entry);
        const std::uint32_t offset = word(entry + 4);
        // `>=` keeps a byte for the NUL: with 100 bytes and an offset of 90, the longest string is
        // 9 bytes and its NUL is byte 99.
        if (offset > size_ || length >= size_ - offset || data_[offset + length] != 0)
            return false;
        out = std::string_view(reinterpret_cast<const char*>(data_) + offset, length);
        return true;
    }

    const unsigned char* data_;
    std::size_t size_;
    bool bigEndian_ = false;
    std::uint32_t count_ = 0;
    std::uint32_t originals_ = 0;
    std::uint32_t translations_ = 0;
};

// The rule of the header's "Plural-Forms:" line, if it has one.
std::shared_ptr<const PluralRule> pluralRuleOf(std::string_view header)
{
    constexpr std::string_view kName = "Plural-Forms:";
    for (std::size_t at = 0; at < header.size();) {
        // A last line without '\n' ends at the header's size, and `at` then steps past it to end
        // the loop.
        const std::size_t end = std::min(header.find('\n', at), header.size());
        const std::string_view line = header.substr(at, end - at);
        if (line.substr(0, kName.size()) == kName)
            return PluralRule::parse(line.substr(kName.size()));
        at = end + 1;
    }
    return nullptr;
}

} // namespace

MoCatalogue MoCatalogue::fromBytes(const unsigned char* data, std::size_t size)
{
    MoCatalogue catalogue;
    MoReader reader(data, size);
    if (!reader.readHeader())
        return catalogue;
    for (std::uint32_t i = 0; i < reader.count(); ++i) {
        std::string_view source;
        std::string_view translated;
        if (!reader.original(i, source) || !reader.translation(i, translated))
            return MoCatalogue();
        // The entry with the empty source is the catalogue's header; an
        // entry with plural forms is known by its singular, the part before
        // the NUL that ends it.
        if (source.empty()) {
            catalogue.pluralRule_ = pluralRuleOf(translated);
        } else if (!translated.empty()) {
            // emplace keeps the first of two entries with the same singular. The value holds every
            // plural form with the NULs between them.
            catalogue.translations_.emplace(source.substr(0, source.find('\0')), translated);
        }
    }
    return catalogue;
}

const char* MoCatalogue::find(std::string_view source) const
{
    const auto found = translations_.find(source);
    // Usable as a C string because string() checked the NUL after it; with plural forms, the NUL
    // after the first form ends it.
    return found == translations_.end() ? nullptr : found->second.data();
}

const char* MoCatalogue::findPlural(std::string_view singular, unsigned long n) const
{
    const auto found = translations_.find(singular);
    if (found == translations_.end() || !pluralRule_)
        return nullptr;
    std::string_view forms = found->second;
    // Each round drops one form and its NUL: for form 2, "a\0b\0c" shrinks to "b\0c", then to "c".
    // Running out of NULs means the entry has too few forms.
    for (unsigned long form = pluralRule_->formFor(n); form > 0; --form) {
        const std::size_t end = forms.find('\0');
        if (end == std::string_view::npos)
            return nullptr;
        forms.remove_prefix(end + 1);
    }
    return forms.empty() ? nullptr : forms.data();
}

} // namespace sorvane::text
