#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sorvane::base {

// A list of name patterns such as "*.php;*.inc". '*' matches any run of bytes,
// '?' exactly one byte, and ASCII letters match regardless of case. Every other
// byte, UTF-8 included, must match exactly. Blank items are ignored.
class PatternList {
public:
    PatternList() = default;
    explicit PatternList(std::string_view semicolonSeparated);

    bool matches(std::string_view name) const;
    bool empty() const { return patterns_.empty(); }
    const std::vector<std::string>& items() const { return patterns_; }

private:
    std::vector<std::string> patterns_;
    std::vector<bool> tails_; // by pattern: a star, then no other wildcard
};

bool matchesPattern(std::string_view pattern, std::string_view name);

} // namespace sorvane::base
