/*
 * Reads the locale variables from the environment on each call and leaves the choice to
 * languagesFromLocaleVariables.
 */
#include <cstdlib>

#include "text/user_languages.h"

namespace sorvane::text {

std::vector<std::string> userLanguages()
{
    return languagesFromLocaleVariables(std::getenv("LANGUAGE"), std::getenv("LC_ALL"),
                                        std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

} // namespace sorvane::text
