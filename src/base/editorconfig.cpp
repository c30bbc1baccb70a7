#include "base/editorconfig.h"

#include <algorithm>
#include <limits>

namespace sorvane::base {

namespace {

// The longest section name the EditorConfig library takes; a longer one
// matches nothing.
constexpr std::size_t kMostSectionBytes = 4096;
// The longest line it reads at once; a longer one goes on as the next line.
constexpr std::size_t kMostLineBytes = 4999;
constexpr std::size_t kMostKeyBytes = 1024;
constexpr std::size_t kMostValueBytes = 4096;

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoringCase(std::string_view text, std::string_view lower)
{
    if (text.size() != lower.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (lowerAscii(text[i]) != lower[i])
            return false;
    }
    return true;
}

// A glob read into pieces, before it becomes an automaton.
struct Token {
    enum Kind {
        byte,
        notSlash,
        star,
        anyRun,
        slashAnySlash,
        set,
        number,
        groupOpen,
        alternative,
        groupClose
    };
    Kind kind = byte;
    unsigned char value = 0;
    std::uint32_t index = 0; // set, number
};

// Atoi's reading of a signed decimal, held within the range of long long.
long long readInteger(std::string_view text)
{
    std::size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    long long magnitude = 0;
    constexpr long long kMost = std::numeric_limits<long long>::max() / 10 - 9;
    for (; at < text.size() && isDigit(text[at]); ++at)
        magnitude = magnitude > kMost ? magnitude : magnitude * 10 + (text[at] - '0');
    return negative ? -magnitude : magnitude;
}

// Whether `text` is "{n1..n2}": two optionally signed decimals.
bool isNumberRange(std::string_view text, long long& low, long long& high)
{
    if (text.size() < 6 || text.front() != '{' || text.back() != '}')
        return false;
    const std::string_view inner = text.substr(1, text.size() - 2);
    const std::size_t dots = inner.find("..");
    if (dots == std::string_view::npos)
        return false;
    const auto isInteger = [](std::string_view part) {
        std::size_t at = (!part.empty() && (part[0] == '+' || part[0] == '-')) ? 1 : 0;
        if (at == part.size())
            return false;
        for (; at < part.size(); ++at) {
            if (!isDigit(part[at]))
                return false;
        }
        return true;
    };
    const std::string_view first = inner.substr(0, dots);
    const std::string_view second = inner.substr(dots + 2);
    if (!isInteger(first) || !isInteger(second))
        return false;
    low = readInteger(first);
    high = readInteger(second);
    return true;
}

// Reads a glob into tokens as the EditorConfig library reads it into a
// regular expression, so that both agree on what each byte means.
class Tokenizer {
public:
    Tokenizer(std::string_view glob, std::vector<EditorConfigGlob::Set>& sets,
              std::vector<EditorConfigGlob::Number>& numbers)
        : glob_(glob), sets_(sets), numbers_(numbers)
    {
    }

    // False for a glob that matches nothing (a set never closed).
    bool read(std::vector<Token>& tokens)
    {
        // Braces count as such only when every "{" has its "}"; and then
        // only when they nest, or they are plain bytes all.
        if (!read(tokens, bracesPaired()))
            return false;
        if (!groupsNest(tokens)) {
            tokens.clear();
            sets_.clear();
            numbers_.clear();
            return read(tokens, false);
        }
        return true;
    }

private:
    bool bracesPaired() const
    {
        std::size_t open = 0;
        std::size_t close = 0;
        for (std::size_t i = 0; i < glob_.size(); ++i) {
            if (glob_[i] == '\\' && i + 1 < glob_.size())
                ++i;
            else if (glob_[i] == '{')
                ++open;
            else if (glob_[i] == '}')
                ++close;
        }
        return open == close;
    }

    static bool groupsNest(const std::vector<Token>& tokens)
    {
        std::size_t depth = 0;
        for (const Token& token : tokens) {
            if (token.kind == Token::groupOpen)
                ++depth;
            else if (token.kind == Token::groupClose && depth-- == 0)
                return false;
        }
        return depth == 0;
    }

    void push(std::vector<Token>& tokens, Token::Kind kind, unsigned char value = 0, std::uint32_t index = 0)
    {
        tokens.push_back(Token{kind, value, index});
    }

    bool read(std::vector<Token>& tokens, bool braces)
    {
        const std::size_t size = glob_.size();
        if (braces)
            findBraces();
        std::size_t depth = 0;
        for (std::size_t i = 0; i < size;) {
            const char c = glob_[i];
            switch (c) {
            case '\\':
                if (i + 1 < size) {
                    push(tokens, Token::byte, static_cast<unsigned char>(glob_[i + 1]));
                    i += 2;
                } else {
                    push(tokens, Token::byte, '\\');
                    ++i;
                }
                break;
            case '?':
                push(tokens, Token::notSlash);
                ++i;
                break;
            case '*':
                if (i + 1 < size && glob_[i + 1] == '*') {
                    push(tokens, Token::anyRun);
                    i += 2;
                } else {
                    push(tokens, Token::star);
                    ++i;
                }
                break;
            case '[':
                if (!readSet(tokens, i))
                    return false;
                break;
            case '{':
                if (braces)
                    readBrace(tokens, i, depth);
                else {
                    push(tokens, Token::byte, '{');
                    ++i;
                }
                break;
            case '}':
                if (braces && !literal_[i]) {
                    push(tokens, Token::groupClose);
                    if (depth > 0)
                        --depth;
                } else {
                    push(tokens, Token::byte, '}');
                }
                ++i;
                break;
            case ',':
                push(tokens, depth > 0 ? Token::alternative : Token::byte, ',');
                ++i;
                break;
            case '/':
                if (glob_.substr(i, 4) == "/**/") {
                    push(tokens, Token::slashAnySlash);
                    i += 4;
                } else {
                    push(tokens, Token::byte, '/');
                    ++i;
                }
                break;
            default:
                push(tokens, Token::byte, static_cast<unsigned char>(c));
                ++i;
            }
        }
        return true;
    }

    // "[...]" at `i`: a set of bytes, or, when a "/" comes before its "]",
    // the bytes as they stand.
    bool readSet(std::vector<Token>& tokens, std::size_t& i)
    {
        const std::size_t size = glob_.size();
        bool slash = false;
        for (std::size_t at = i; at < size && glob_[at] != ']'; ++at) {
            if (glob_[at] == '\\' && at + 1 < size)
                ++at;
            else if (glob_[at] == '/') {
                slash = true;
                break;
            }
        }
        if (slash) {
            std::size_t end = glob_.find(']', i);
            end = end == std::string_view::npos ? size : end + 1;
            push(tokens, Token::byte, '[');
            for (std::size_t at = i + 1; at < end; ++at) {
                if (glob_[at] == '\\' && at + 1 < end)
                    ++at;
                push(tokens, Token::byte, static_cast<unsigned char>(glob_[at]));
            }
            i = end;
            return true;
        }
        std::size_t at = i + 1;
        const bool negated = at < size && glob_[at] == '!';
        if (negated)
            ++at;
        EditorConfigGlob::Set set;
        bool first = true;
        bool haveLast = false; // `last` may start a range
        unsigned char last = 0;
        for (;; first = false) {
            if (at >= size)
                return false; // never closed: the library's expression fails
            const char c = glob_[at];
            if (c == ']' && !first)
                break;
            if (c == '-' && haveLast && at + 1 < size && glob_[at + 1] != ']') {
                std::size_t next = at + 1;
                if (glob_[next] == '\\' && next + 1 < size)
                    ++next;
                const auto high = static_cast<unsigned char>(glob_[next]);
                for (unsigned b = last; b <= high; ++b)
                    set.bytes.set(b);
                haveLast = false;
                at = next + 1;
                continue;
            }
            if (c == '\\' && at + 1 < size)
                ++at;
            last = static_cast<unsigned char>(glob_[at]);
            set.bytes.set(last);
            haveLast = true;
            ++at;
        }
        if (negated)
            set.bytes.flip();
        sets_.push_back(set);
        push(tokens, Token::set, 0, static_cast<std::uint32_t>(sets_.size() - 1));
        i = at + 1;
        return true;
    }

    // "{" at `i`: a group of alternatives, a number range, or, when no
    // comma comes before the first "}", "{" and that "}" as they stand.
    void readBrace(std::vector<Token>& tokens, std::size_t& i, std::size_t& depth)
    {
        // The first "}" after it that is not escaped or taken as it stands,
        // and the first comma; "single" when there is such a "}" and no
        // comma before it.
        const std::size_t closer = firstCloser(i + 1);
        const std::size_t at = closer < closers_.size() ? closers_[closer] : glob_.size();
        const bool single = at < glob_.size() && nextComma_[i + 1] > at;
        if (single) {
            EditorConfigGlob::Number number;
            if (isNumberRange(glob_.substr(i, at - i + 1), number.low, number.high)) {
                numbers_.push_back(number);
                push(tokens, Token::number, 0, static_cast<std::uint32_t>(numbers_.size() - 1));
                i = at + 1;
                return;
            }
            push(tokens, Token::byte, '{');
            literal_[at] = true;
            skip_[closer] = closer + 1;
            ++i;
            return;
        }
        push(tokens, Token::groupOpen);
        ++depth;
        ++i;
    }

    std::string_view glob_;
    std::vector<EditorConfigGlob::Set>& sets_;
    std::vector<EditorConfigGlob::Number>& numbers_;
    // Where the braces are, found once so that each "{" finds its "}" and
    // the next comma in constant time (a scan from each "{" would take the
    // square of the glob's length).
    void findBraces()
    {
        const std::size_t size = glob_.size();
        closers_.clear();
        literal_.assign(size, false);
        nextComma_.assign(size + 1, size);
        std::vector<bool> escaped(size, false);
        for (std::size_t at = 0; at < size; ++at) {
            if (glob_[at] == '\\' && at + 1 < size)
                escaped[++at] = true;
            else if (glob_[at] == '}')
                closers_.push_back(at);
        }
        for (std::size_t at = size; at-- > 0;)
            nextComma_[at] = (glob_[at] == ',' && !escaped[at]) ? at : nextComma_[at + 1];
        skip_.resize(closers_.size() + 1);
        for (std::size_t k = 0; k < skip_.size(); ++k)
            skip_[k] = k;
    }

    // The index in closers_ of the first "}" at `from` or after that is not
    // taken as it stands (closers_.size() when there is none): the taken
    // ones point on to the next, and each look shortens the way it took.
    std::size_t firstCloser(std::size_t from)
    {
        std::size_t k = static_cast<std::size_t>(std::lower_bound(closers_.begin(), closers_.end(), from) -
                                                 closers_.begin());
        std::size_t root = k;
        while (skip_[root] != root)
            root = skip_[root];
        while (skip_[k] != k) {
            const std::size_t next = skip_[k];
            skip_[k] = root;
            k = next;
        }
        return root;
    }

    std::vector<std::size_t> closers_;   // the "}" not escaped, in order
    std::vector<std::size_t> skip_;      // by closers_ index: itself, or on towards the next not taken
    std::vector<std::size_t> nextComma_; // by place: the first comma not escaped there or after
    std::vector<bool> literal_;          // by place: a "}" taken as it stands
};

// Builds the automaton of a token sequence, from its end backwards, so
// that each piece knows the state that follows it.
class Builder {
public:
    Builder(const std::vector<Token>& tokens, std::vector<EditorConfigGlob::Node>& nodes)
        : tokens_(tokens), nodes_(nodes), ends_(tokens.size(), tokens.size())
    {
        // One past the close of each group, by its opening token.
        std::vector<std::size_t> open;
        for (std::size_t at = 0; at < tokens.size(); ++at) {
            if (tokens[at].kind == Token::groupOpen)
                open.push_back(at);
            else if (tokens[at].kind == Token::groupClose && !open.empty()) {
                ends_[open.back()] = at + 1;
                open.pop_back();
            }
        }
    }

    std::uint32_t build()
    {
        EditorConfigGlob::Node match;
        match.kind = EditorConfigGlob::Node::match;
        const std::uint32_t end = add(match);
        std::size_t at = 0;
        return sequence(at, end);
    }

private:
    using Node = EditorConfigGlob::Node;

    std::uint32_t add(const Node& node)
    {
        nodes_.push_back(node);
        return static_cast<std::uint32_t>(nodes_.size() - 1);
    }

    // The tokens from `at` up to the end of the current alternative (an
    // alternative mark, a group's close or the end), leading to `next`.
    std::uint32_t sequence(std::size_t& at, std::uint32_t next)
    {
        std::vector<std::size_t> items; // the first token of each piece
        while (at < tokens_.size() && tokens_[at].kind != Token::alternative &&
               tokens_[at].kind != Token::groupClose) {
            items.push_back(at);
            if (tokens_[at].kind == Token::groupOpen)
                at = ends_[at];
            else
                ++at;
        }
        for (std::size_t k = items.size(); k-- > 0;)
            next = piece(items[k], next);
        return next;
    }

    std::uint32_t piece(std::size_t at, std::uint32_t next)
    {
        const Token& token = tokens_[at];
        Node node;
        node.out = next;
        switch (token.kind) {
        case Token::byte:
            node.kind = Node::byte;
            node.value = token.value;
            return add(node);
        case Token::notSlash:
            node.kind = Node::notSlash;
            return add(node);
        case Token::star:
            node.kind = Node::star;
            return add(node);
        case Token::anyRun:
            node.kind = Node::anyRun;
            return add(node);
        case Token::slashAnySlash: {
            // "/" then either nothing more or any run and "/".
            Node slash;
            slash.kind = Node::byte;
            slash.value = '/';
            slash.out = next;
            const std::uint32_t closing = add(slash);
            Node run;
            run.kind = Node::anyRun;
            run.out = closing;
            const std::uint32_t middle = add(run);
            Node either;
            either.kind = Node::split;
            either.out = next;
            either.out2 = middle;
            slash.out = add(either);
            return add(slash);
        }
        case Token::set:
            node.kind = Node::set;
            node.index = token.index;
            return add(node);
        case Token::number:
            node.kind = Node::number;
            node.index = token.index;
            return add(node);
        case Token::groupOpen: {
            std::size_t inner = at + 1;
            std::vector<std::uint32_t> starts;
            starts.push_back(sequence(inner, next));
            while (inner < tokens_.size() && tokens_[inner].kind == Token::alternative) {
                ++inner;
                starts.push_back(sequence(inner, next));
            }
            std::uint32_t first = starts.back();
            for (std::size_t k = starts.size() - 1; k-- > 0;) {
                Node either;
                either.kind = Node::split;
                either.out = starts[k];
                either.out2 = first;
                first = add(either);
            }
            return first;
        }
        case Token::alternative:
        case Token::groupClose:
            break;
        }
        return next;
    }

    const std::vector<Token>& tokens_;
    std::vector<Node>& nodes_;
    std::vector<std::size_t> ends_;
};

// The lists a glob's run works in, kept by each thread between runs.
struct Scratch {
    std::vector<std::size_t> seen;
    std::size_t stamp = 0;
    std::vector<std::uint32_t> now;
    std::vector<std::uint32_t> next;
    std::vector<std::uint32_t> stack;
};

// The bytes every match ends with: the plain bytes at the glob's end.
std::string endingOf(const std::vector<Token>& tokens)
{
    std::size_t first = tokens.size();
    while (first > 0 && tokens[first - 1].kind == Token::byte)
        --first;
    std::string ending;
    for (std::size_t k = first; k < tokens.size(); ++k)
        ending += static_cast<char>(tokens[k].value);
    return ending;
}

// Whether the tokens can match a "/": then the glob cannot be matched
// against a file's name alone.
bool reachesAcrossFolders(const std::vector<Token>& tokens, const std::vector<EditorConfigGlob::Set>& sets)
{
    for (const Token& token : tokens) {
        if (token.kind == Token::anyRun || token.kind == Token::slashAnySlash ||
            (token.kind == Token::byte && token.value == '/') ||
            (token.kind == Token::set && sets[token.index].bytes.test('/')))
            return true;
    }
    return false;
}

} // namespace

EditorConfigGlob::EditorConfigGlob(std::string_view section)
{
    if (section.size() > kMostSectionBytes) {
        never_ = true;
        return;
    }
    anchored_ = section.find('/') != std::string_view::npos;
    std::vector<Token> tokens;
    std::string glob;
    if (!anchored_) {
        Tokenizer alone(section, sets_, numbers_);
        if (!alone.read(tokens)) {
            never_ = true;
            return;
        }
        nameOnly_ = !reachesAcrossFolders(tokens, sets_);
        if (!nameOnly_) {
            // Matched at any depth: as "**/" before the section.
            tokens.clear();
            sets_.clear();
            numbers_.clear();
            glob = "**/";
            glob += section;
        }
    } else if (section.front() == '/') {
        glob = section;
    } else {
        glob = "/";
        glob += section;
    }
    if (!nameOnly_) {
        Tokenizer whole(glob, sets_, numbers_);
        if (!whole.read(tokens)) {
            never_ = true;
            return;
        }
    }
    suffix_ = endingOf(tokens);
    start_ = Builder(tokens, nodes_).build();
    nodes_.shrink_to_fit();
}

bool EditorConfigGlob::matches(std::string_view path) const
{
    return matches(std::string_view(), path);
}

bool EditorConfigGlob::matches(std::string_view above, std::string_view path) const
{
    if (never_)
        return false;
    if (nameOnly_) {
        const std::size_t slash = path.rfind('/');
        return run(Subject{
            false, {std::string_view(), slash == std::string_view::npos ? path : path.substr(slash + 1)}});
    }
    return run(Subject{true, {above, path}});
}

bool EditorConfigGlob::run(const Subject& subject) const
{
    const std::size_t size = subject.size();
    if (size < suffix_.size())
        return false;
    for (std::size_t k = 1; k <= suffix_.size(); ++k) {
        if (subject[size - k] != suffix_[suffix_.size() - k])
            return false;
    }
    // The lists of one thread's runs, kept from one run to the next:
    // seen[state] == stamp + place + 1 tells that the state is in the list
    // of that place in this run.
    thread_local Scratch scratch;
    if (scratch.seen.size() < nodes_.size())
        scratch.seen.resize(nodes_.size(), 0);
    const std::size_t stamp = scratch.stamp;
    scratch.stamp += size + 2;
    std::vector<std::size_t>& seen = scratch.seen;
    std::vector<std::uint32_t>& now = scratch.now;
    std::vector<std::uint32_t>& next = scratch.next;
    std::vector<std::uint32_t>& stack = scratch.stack;
    now.clear();
    stack.clear();
    // States a number reaches further on, by the place they are reached at.
    std::vector<std::vector<std::uint32_t>> later(numbers_.empty() ? 0 : size + 1);

    const auto enter = [&](std::vector<std::uint32_t>& list, std::uint32_t state, std::size_t place) {
        stack.push_back(state);
        while (!stack.empty()) {
            const std::uint32_t at = stack.back();
            stack.pop_back();
            if (seen[at] == stamp + place + 1)
                continue;
            seen[at] = stamp + place + 1;
            const Node& node = nodes_[at];
            if (node.kind == Node::split) {
                stack.push_back(node.out2);
                stack.push_back(node.out);
                continue;
            }
            list.push_back(at);
            if (node.kind == Node::star || node.kind == Node::anyRun)
                stack.push_back(node.out);
        }
    };

    enter(now, start_, 0);
    for (std::size_t place = 0; place < size; ++place) {
        if (!later.empty()) {
            for (const std::uint32_t state : later[place])
                enter(now, state, place);
        }
        if (now.empty() && later.empty())
            return false;
        const auto c = static_cast<unsigned char>(subject[place]);
        next.clear();
        for (const std::uint32_t at : now) {
            const Node& node = nodes_[at];
            switch (node.kind) {
            case Node::byte:
                if (c == node.value)
                    enter(next, node.out, place + 1);
                break;
            case Node::notSlash:
                if (c != '/')
                    enter(next, node.out, place + 1);
                break;
            case Node::set:
                if (sets_[node.index].bytes.test(c))
                    enter(next, node.out, place + 1);
                break;
            case Node::star:
                if (c != '/')
                    enter(next, at, place + 1);
                break;
            case Node::anyRun:
                enter(next, at, place + 1);
                break;
            case Node::number: {
                // [+-]?digits, not beginning with "0", within the range.
                const Number& range = numbers_[node.index];
                std::size_t end = place;
                if (subject[end] == '+' || subject[end] == '-')
                    ++end;
                if (subject[place] == '0')
                    break;
                const bool negative = subject[place] == '-';
                long long magnitude = 0;
                const long long most = std::max(range.low < 0 ? -range.low : range.low,
                                                range.high < 0 ? -range.high : range.high);
                for (; end < size && isDigit(subject[end]); ++end) {
                    // Past the range's largest magnitude no more digits can
                    // match: stop before the next one could overflow.
                    const long long digit = subject[end] - '0';
                    if (magnitude > (most - digit) / 10)
                        break;
                    magnitude = magnitude * 10 + digit;
                    const long long value = negative ? -magnitude : magnitude;
                    if (value >= range.low && value <= range.high)
                        later[end + 1].push_back(node.out);
                }
                break;
            }
            case Node::split:
            case Node::match:
                break;
            }
        }
        now.swap(next);
    }
    if (!later.empty()) {
        for (const std::uint32_t state : later[size])
            enter(now, state, size);
    }
    for (const std::uint32_t at : now) {
        if (nodes_[at].kind == Node::match)
            return true;
    }
    return false;
}

std::size_t EditorConfigGlob::bytes() const
{
    return sizeof(*this) + suffix_.capacity() + nodes_.capacity() * sizeof(Node) +
           sets_.capacity() * sizeof(Set) + numbers_.capacity() * sizeof(Number);
}

std::size_t CharsetRules::bytes() const
{
    std::size_t total = sizeof(*this);
    for (const CharsetSection& section : sections)
        total += section.glob.bytes() + sizeof(section) - sizeof(section.glob);
    return total;
}

namespace {

std::string_view stripEnd(std::string_view text)
{
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string_view stripStart(std::string_view text)
{
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    return text;
}

// Where `c`, or a comment ("#" or ";" after a blank), first stands in
// `text`; its size when neither does.
std::size_t findOrComment(std::string_view text, char c)
{
    bool afterBlank = false;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == c || (afterBlank && (text[at] == ';' || text[at] == '#')))
            return at;
        afterBlank = isSpace(text[at]);
    }
    return text.size();
}

} // namespace

CharsetRules parseCharsetRules(std::string_view bytes)
{
    CharsetRules rules;
    std::string section;
    bool inSection = false;       // a section header has been read
    std::size_t sectionCount = 0; // which header, to tell two with the same glob apart
    std::size_t lastCounted = 0;  // the header of rules.sections.back()
    bool first = true;
    for (std::size_t at = 0; at < bytes.size();) {
        std::size_t take = std::min(kMostLineBytes, bytes.size() - at);
        const std::size_t newline = bytes.substr(at, take).find('\n');
        if (newline != std::string_view::npos)
            take = newline + 1;
        std::string_view line = bytes.substr(at, take);
        at += take;
        // The library reads a line as a C string: it ends at a NUL byte.
        line = line.substr(0, line.find('\0'));
        if (first && line.substr(0, 3) == "\xEF\xBB\xBF")
            line.remove_prefix(3);
        first = false;
        line = stripStart(stripEnd(line));
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line[0] == '[') {
            const std::string_view rest = line.substr(1);
            std::size_t close = 0;
            bool afterBlank = false;
            for (std::size_t i = 0; i < rest.size(); ++i) {
                if (afterBlank && (rest[i] == ';' || rest[i] == '#'))
                    break;
                if (rest[i] == ']')
                    close = i;
                afterBlank = isSpace(rest[i]);
            }
            if (rest.empty() || rest[close] != ']') {
                rules.broken = true;
                continue;
            }
            section.assign(rest.substr(0, close));
            inSection = !section.empty();
            ++sectionCount;
            continue;
        }
        std::size_t end = findOrComment(line, '=');
        if (end == line.size() || line[end] != '=')
            end = findOrComment(line, ':');
        if (end == line.size() || (line[end] != '=' && line[end] != ':')) {
            rules.broken = true;
            continue;
        }
        const std::string_view key = stripEnd(line.substr(0, end));
        std::string_view value = stripStart(line.substr(end + 1));
        value = stripEnd(value.substr(0, findOrComment(value, '\0')));
        if (key.size() > kMostKeyBytes || value.size() > kMostValueBytes)
            continue;
        if (!inSection) {
            // The preamble: only "root" counts there (a section "[]" is
            // one too, as the library reads it).
            if (equalsIgnoringCase(key, "root") && equalsIgnoringCase(value, "true")) {
                rules.root = true;
                rules.sections.clear();
            }
            continue;
        }
        if (!equalsIgnoringCase(key, "charset"))
            continue;
        const bool mark = equalsIgnoringCase(value, "utf-8-bom");
        if (!rules.sections.empty() && lastCounted == sectionCount)
            rules.sections.back().mark = mark;
        else {
            rules.sections.push_back(CharsetSection{EditorConfigGlob(section), mark});
            lastCounted = sectionCount;
        }
    }
    return rules;
}

} // namespace sorvane::base
