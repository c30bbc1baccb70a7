#pragma once

// A catalogue's rule for plural forms: the C expression of its Plural-Forms
// header ("nplurals=3; plural=(n%10==1 && n%100!=11 ? 0 : ...);"), which
// tells, for a count, which of the translated forms to use.

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace sorvane::text {

class PluralRule {
public:
    // From the value of a Plural-Forms header; null when it does not hold a
    // count of forms and an expression in n that gettext would accept.
    static std::shared_ptr<const PluralRule> parse(std::string_view header);

    // The form for `n`: 0 up to forms() - 1 (a rule that answers more is
    // taken as its last form).
    unsigned long formFor(unsigned long n) const;
    unsigned long forms() const { return forms_; }

    // The operations of an expression, kept as a tree in one vector.
    enum class Op {
        number,
        n,
        negate,
        multiply,
        divide,
        remainder,
        add,
        subtract,
        less,
        greater,
        lessEqual,
        greaterEqual,
        equal,
        notEqual,
        logicalAnd,
        logicalOr,
        choose
    };
    struct Node {
        Op op;
        unsigned long value = 0;         // for number
        std::size_t a = 0, b = 0, c = 0; // operands, by index
    };

private:
    unsigned long evaluate(std::size_t node, unsigned long n) const;

    unsigned long forms_ = 1;
    std::vector<Node> nodes_;
    std::size_t root_ = 0;
};

} // namespace sorvane::text
