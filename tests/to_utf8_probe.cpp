// to_utf8_probe CHUNK: converts standard input, a whole file that begins with
// a UTF-16 or UTF-32 mark, to UTF-8 on standard output, feeding the converter
// CHUNK bytes at a time. Bad input: nothing on standard output, "FAULT OFFSET"
// on standard error and exit status 1; no mark: exit status 2.
#include "base/utf_forms.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <string>

using sorvane::base::ToUtf8;
using sorvane::base::UtfFault;

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const std::size_t chunk = std::strtoul(argv[1], nullptr, 10);
    std::freopen(nullptr, "rb", stdin);
    const std::string input{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    const auto form = sorvane::base::utfFormOf(input);
    if (!form || chunk == 0)
        return 2;
    ToUtf8 converter(*form);
    std::string out;
    const std::string_view body = std::string_view(input).substr(sorvane::base::utfFormMark(*form).size());
    bool good = true;
    for (std::size_t at = 0; good && at < body.size(); at += chunk)
        good = converter.feed(body.substr(at, chunk), out);
    if (!(good && converter.finish())) {
        static const char* const names[] = {"none", "lone-surrogate", "truncated", "beyond-unicode",
                                            "surrogate-code-point"};
        std::fprintf(stderr, "%s %llu\n", names[static_cast<int>(converter.fault())],
                     static_cast<unsigned long long>(converter.faultOffset()));
        return 1;
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
