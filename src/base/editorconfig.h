#pragma once

// The parts of an EditorConfig file (.editorconfig) that tell a file's
// charset: its sections' globs and the "charset" values they set, and
// whether it says "root = true". Pure code over bytes: the caller reads the
// file (see fsys/charset_settings.h) and asks about paths.
//
// The reading follows the EditorConfig core library line by line, so that
// both give a file the same charset: lines of at most 4,999 bytes (a longer
// one goes on as the next line), a mark at the file's start skipped, "#" or
// ";" at a line's start a comment and, after a blank, the end of a value;
// "[glob]" up to the line's last "]", "key = value" (or "key : value"), keys
// compared without regard to ASCII case, a key over 1,024 bytes or a value
// over 4,096 passed over; "root = true" (any case) only before the first
// section. A line that is none of these is a syntax error.

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sorvane::base {

// A section's glob, compiled into a small automaton that is run over a path
// in time proportional to the glob's size times the path's length (never
// backtracking, so no glob can make a match take exponential time).
//   *       any run of bytes but "/"        **      any run of bytes
//   ?       one byte but "/"                [abc], [a-z], [!abc]  one byte of a set
//   {a,b}   one of the comma-separated globs (nested), {n1..n2} an integer
//           from n1 to n2 (optionally signed, no leading zero)
//   \c      the byte c itself               /**/    "/" or "/.../"
// Where a glob's brackets do not pair ("[a", a "{" without its "}"), it is
// read as the EditorConfig library reads it: braces that do not nest are
// plain bytes, a "[" that is never closed matches nothing, a set holding a
// "/" is plain bytes.
class EditorConfigGlob {
public:
    // The glob of a section `[section]` of a settings file: one without "/"
    // matches a file at any depth below the settings file's folder (as
    // "**/section"); one with "/" is anchored at that folder.
    explicit EditorConfigGlob(std::string_view section);

    // Whether `path`, the file's path relative to the settings file's folder
    // ("a.php", "sub/a.php"), matches.
    bool matches(std::string_view path) const;
    // The same for the path `above` + `path` (`above` empty or ending in
    // "/"), without joining them.
    bool matches(std::string_view above, std::string_view path) const;
    // True when the glob can only match the file's own name (no "/", "**" or
    // [!...] in it): then matches(path) is matches(name) for the last name of
    // the path, and the folders above need not be spelt out.
    bool nameOnly() const { return nameOnly_; }
    // Roughly the memory it holds, in bytes.
    std::size_t bytes() const;

    // One state of the automaton. `out` is the state that follows; a split
    // goes on to both `out` and `out2`; a star or any-run state stays where
    // it is on each byte it takes, and goes on to `out` without one.
    struct Node {
        enum Kind : std::uint8_t { byte, notSlash, set, star, anyRun, number, split, match };
        Kind kind = match;
        unsigned char value = 0; // byte: the byte
        std::uint32_t index = 0; // set, number: which one
        std::uint32_t out = 0;
        std::uint32_t out2 = 0;
    };
    struct Set {
        std::bitset<256> bytes;
    };
    // {n1..n2}: an integer, optionally signed, whose first byte is not "0".
    struct Number {
        long long low = 0;
        long long high = 0;
    };

private:
    // The bytes a glob is run over: "/" when `slash`, then the parts.
    struct Subject {
        bool slash = false;
        std::string_view parts[2];
        std::size_t size() const { return (slash ? 1 : 0) + parts[0].size() + parts[1].size(); }
        char operator[](std::size_t at) const
        {
            if (slash && at-- == 0)
                return '/';
            return at < parts[0].size() ? parts[0][at] : parts[1][at - parts[0].size()];
        }
    };
    bool run(const Subject& subject) const;

    std::vector<Node> nodes_;
    std::vector<Set> sets_;
    std::vector<Number> numbers_;
    std::string suffix_; // the bytes every match ends with
    std::uint32_t start_ = 0;
    bool never_ = false;    // a glob the library cannot compile: matches nothing
    bool anchored_ = false; // matched against "/" + path (else against the name or "/" + path)
    bool nameOnly_ = false;
};

// One section that sets the charset: its glob and whether the value it
// sets, the last in that section, is "utf-8-bom" (any case).
struct CharsetSection {
    EditorConfigGlob glob;
    bool mark = false;
};

// What a settings file says of charsets.
struct CharsetRules {
    // "root = true" in the preamble: the settings of the folders above do
    // not apply.
    bool root = false;
    // A line that is not a comment, a section or a "key = value" pair: the
    // files it speaks for have no setting at all.
    bool broken = false;
    // The sections that set a charset, in the file's order (those before a
    // "root = true" left out, as it clears them).
    std::vector<CharsetSection> sections;

    // Roughly the memory it holds, in bytes.
    std::size_t bytes() const;
};

CharsetRules parseCharsetRules(std::string_view bytes);

} // namespace sorvane::base
