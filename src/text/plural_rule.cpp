/*
 * Compiles a Plural-Forms value into a tree of nodes and evaluates that tree for a count.
 * PluralRule::parse cuts out the two fields and runs a Parser over each, which appends nodes to a
 * vector its caller owns. Operands are added before the node that uses them, so a node refers to
 * earlier indices and the root comes last. formFor then walks the tree from root_ and limits the
 * answer to the number of forms.
 */
#include "text/plural_rule.h"

#include <cctype>
#include <optional>

namespace sorvane::text {

namespace {

using Op = PluralRule::Op;
using Node = PluralRule::Node;

// A recursive descent over gettext's grammar for plural expressions, from the
// loosest operator (?:) to the tightest (!).
class Parser {
public:
    Parser(std::string_view text, std::vector<Node>& nodes) : text_(text), nodes_(nodes) {}

    bool parse(std::size_t& root)
    {
        if (!choose(root))
            return false;
        skipSpace();
        // Text left over makes the whole expression invalid: "n 1" parses `n`, then fails here.
        return at_ == text_.size();
    }

private:
    bool choose(std::size_t& out)
    {
        std::size_t condition = 0;
        if (!binary(0, condition))
            return false;
        if (!take('?')) {
            out = condition;
            return true;
        }
        std::size_t yes = 0;
        std::size_t no = 0;
        // Both branches are full expressions, so "a ? b : c ? d : e" groups to the right, as in C;
        // the condition needs parentheses to hold a ?: itself.
        if (!choose(yes) || !take(':') || !choose(no))
            return false;
        out = add(Node{Op::choose, 0, condition, yes, no});
        return true;
    }

    // The binary operators, by level, loosest first.
    struct Level {
        // Unused places are null, which ends the search for an operator in binary().
        const char* tokens[4];
        Op ops[4];
    };
    static constexpr Level kLevels[] = {
        {{"||"}, {Op::logicalOr}},
        {{"&&"}, {Op::logicalAnd}},
        {{"==", "!="}, {Op::equal, Op::notEqual}},
        {{"<=", ">=", "<", ">"}, {Op::lessEqual, Op::greaterEqual, Op::less, Op::greater}},
        {{"+", "-"}, {Op::add, Op::subtract}},
        {{"*", "/", "%"}, {Op::multiply, Op::divide, Op::remainder}},
    };
    static constexpr std::size_t kLevelCount = sizeof kLevels / sizeof kLevels[0];

    // Operands are parsed one level tighter, so precedence follows from the order of kLevels. In
    // "n%10==1" the "==" level gets its left operand from the "%" level, which has already joined
    // n and 10.
    bool binary(std::size_t level, std::size_t& out)
    {
        if (level == kLevelCount)
            return unary(out);
        if (!binary(level + 1, out))
            return false;
        for (;;) {
            std::size_t found = 4; // the operator taken, by its place in the level
            for (std::size_t k = 0; k < 4 && kLevels[level].tokens[k] && found == 4; ++k) {
                if (takeToken(kLevels[level].tokens[k]))
                    found = k;
            }
            if (found == 4)
                return true;
            std::size_t right = 0;
            if (!binary(level + 1, right))
                return false;
            // The result so far becomes the left operand, which makes operators of one level group
            // to the left: 10-4-3 is (10-4)-3, or 3.
            out = add(Node{kLevels[level].ops[found], 0, out, right, 0});
        }
    }

    bool unary(std::size_t& out)
    {
        if (takeToken("!")) {
            std::size_t operand = 0;
            if (!unary(operand))
                return false;
            out = add(Node{Op::negate, 0, operand, 0, 0});
            return true;
        }
        if (take('(')) {
            // Parentheses add no node of their own; the tree's shape already holds the grouping.
            return choose(out) && take(')');
        }
        skipSpace();
        if (at_ < text_.size() && text_[at_] == 'n') {
            ++at_;
            out = add(Node{Op::n, 0, 0, 0, 0});
            return true;
        }
        if (at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_]))) {
            unsigned long value = 0;
            while (at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_])))
                value = value * 10 + static_cast<unsigned long>(text_[at_++] - '0');
            out = add(Node{Op::number, value, 0, 0, 0});
            return true;
        }
        return false;
    }

    // Returns an index rather than a pointer, because push_back may move the nodes already stored.
    std::size_t add(const Node& node)
    {
        nodes_.push_back(node);
        return nodes_.size() - 1;
    }

    void skipSpace()
    {
        while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_])))
            ++at_;
    }

    bool take(char c)
    {
        skipSpace();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }

    // An operator, but not the first part of a longer one ("<" of "<=", "!"
    // of "!=").
    bool takeToken(std::string_view token)
    {
        skipSpace();
        if (text_.substr(at_, token.size()) != token)
            return false;
        const char after = at_ + token.size() < text_.size() ? text_[at_ + token.size()] : '\0';
        if ((token == "<" || token == ">" || token == "!") && after == '=')
            return false;
        at_ += token.size();
        return true;
    }

    std::string_view text_;
    std::vector<Node>& nodes_;
    std::size_t at_ = 0;
};

// The value of "name=value;" in `header`, without the spaces around it.
std::optional<std::string_view> field(std::string_view header, std::string_view name)
{
    for (std::size_t at = header.find(name); at != std::string_view::npos; at = header.find(name, at + 1)) {
        // Rejects a name found inside a longer word. In "nplurals=3; plural=n" the search for
        // "plural" first hits index 1, after the 'n', and goes on to index 12.
        if (at != 0 && (std::isalnum(static_cast<unsigned char>(header[at - 1])) || header[at - 1] == '_'))
            continue;
        std::size_t from = at + name.size();
        while (from < header.size() && header[from] == ' ')
            ++from;
        if (from == header.size() || header[from] != '=')
            continue;
        const std::size_t end = header.find(';', from);
        // `from` stands on the '=', so the length leaves out both it and the ';'. Without a ';'
        // the value runs to the end of the header. Spaces stay in the view, and Parser skips them.
        return header.substr(from + 1,
                             end == std::string_view::npos ? std::string_view::npos : end - from - 1);
    }
    return std::nullopt;
}

} // namespace

std::shared_ptr<const PluralRule> PluralRule::parse(std::string_view header)
{
    const std::optional<std::string_view> count = field(header, "nplurals");
    const std::optional<std::string_view> expression = field(header, "plural");
    if (!count || !expression)
        return nullptr;
    auto rule = std::make_shared<PluralRule>();
    std::vector<Node> countNodes;
    std::size_t countRoot = 0;
    // The count must be a plain number: "1+1" parses but has an `add` root. Zero is refused
    // because formFor computes forms_ - 1, which would wrap around.
    if (!Parser(*count, countNodes).parse(countRoot) || countNodes[countRoot].op != Op::number ||
        countNodes[countRoot].value == 0)
        return nullptr;
    rule->forms_ = countNodes[countRoot].value;
    // The nodes go straight into the rule, so root_ indexes the vector that evaluate() reads.
    if (!Parser(*expression, rule->nodes_).parse(rule->root_))
        return nullptr;
    return rule;
}

unsigned long PluralRule::formFor(unsigned long n) const
{
    const unsigned long form = evaluate(root_, n);
    // With two forms, a result of 5 becomes form 1, the last one.
    return form < forms_ ? form : forms_ - 1;
}

unsigned long PluralRule::evaluate(std::size_t index, unsigned long n) const
{
    const Node& node = nodes_[index];
    // Operands are lambdas so that they are evaluated on demand: `&&`, `||` and ?: skip the side
    // they don't need, as in C.
    const auto a = [&] { return evaluate(node.a, n); };
    const auto b = [&] { return evaluate(node.b, n); };
    switch (node.op) {
    case Op::number:
        return node.value;
    case Op::n:
        return n;
    case Op::negate:
        return !a();
    case Op::multiply:
        return a() * b();
    case Op::divide: {
        const unsigned long divisor = b();
        // Division by zero is undefined in C++, so a zero divisor yields 0 here and in the
        // remainder below.
        return divisor == 0 ? 0 : a() / divisor;
    }
    case Op::remainder: {
        const unsigned long divisor = b();
        return divisor == 0 ? 0 : a() % divisor;
    }
    case Op::add:
        return a() + b();
    case Op::subtract:
        // Unsigned arithmetic wraps: n-1 for n = 0 is the largest unsigned long, which formFor
        // turns into the last form if it is the final result.
        return a() - b();
    case Op::less:
        return a() < b();
    case Op::greater:
        return a() > b();
    case Op::lessEqual:
        return a() <= b();
    case Op::greaterEqual:
        return a() >= b();
    case Op::equal:
        return a() == b();
    case Op::notEqual:
        // Comparisons yield 0 or 1, which can serve directly as a form: "n != 1" gives form 0 for
        // 1 and form 1 for 5.
        return a() != b();
    case Op::logicalAnd:
        return a() && b();
    case Op::logicalOr:
        return a() || b();
    case Op::choose:
        return a() ? b() : evaluate(node.c, n);
    }
    return 0;
}

} // namespace sorvane::text
