#pragma once

#include <cctype>
#include <string>

namespace sorvane::robustness {

// A GoogleTest parameter name made of a case's description: every byte that
// is not a letter or a digit becomes "_".
inline std::string caseName(const char* description)
{
    std::string name;
    for (const char* p = description; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

// For INSTANTIATE_TEST_SUITE_P over cases that have a `what` member.
struct NameFromWhat {
    template <class ParamInfo> std::string operator()(const ParamInfo& param) const
    {
        return caseName(param.param.what);
    }
};

} // namespace sorvane::robustness
