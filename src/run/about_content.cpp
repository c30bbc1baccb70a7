/*
 * Builds the about window's content afresh on each call from the window texts and a fixed table of
 * projects, keeping no state.
 */
#include "run/about_content.h"

#include "run/texts.h"

namespace sorvane::run {

AboutContent aboutContent()
{
    AboutContent about;
    about.greeting = text::window::kAboutGreeting;
    // Each row gives the full name, the short name and the site written without a scheme.
    about.acknowledgements = {{
        {"The Qt Project", "Qt", "www.qt.io"},
        {"Cross-platform Make", "CMake", "cmake.org"},
        {"Google Test", "GoogleTest", "github.com/google/googletest"},
        {"GNU Compiler Collection", "GCC", "gcc.gnu.org"},
        {"Debian GNU/Linux", "Debian", "www.debian.org"},
    }};
    about.authorHeading = text::window::kAboutAuthorHeading;
    about.author = {text::window::kAboutAuthorName, "the Sorvane contributors", ""};
    about.date = text::window::kAboutDate;
    return about;
}

} // namespace sorvane::run
