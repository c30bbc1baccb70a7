/*
 * Builds the about panel's text as one value, which leaves only the drawing to a front end. The
 * greeting, the author's heading and name, and the date pass through text::tr on each call, while
 * the acknowledgements are fixed strings.
 */
#include "window/about_content.h"

#include "text/texts.h"
#include "text/translation.h"

namespace sorvane::window {

AboutContent aboutContent()
{
    AboutContent about;
    about.greeting = text::tr(text::window::kAboutGreeting);
    // A sixth entry would not compile until the array's size in AboutContent grows too.
    about.acknowledgements = {{
        {"The Qt Project", "Qt", "www.qt.io"},
        {"Cross-platform Make", "CMake", "cmake.org"},
        {"Google Test", "GoogleTest", "github.com/google/googletest"},
        {"GNU Compiler Collection", "GCC", "gcc.gnu.org"},
        {"Debian GNU/Linux", "Debian", "www.debian.org"},
    }};
    about.authorHeading = text::tr(text::window::kAboutAuthorHeading);
    about.author = {text::tr(text::window::kAboutAuthorName), "the Sorvane contributors", ""};
    about.date = text::tr(text::window::kAboutDate);
    return about;
}

} // namespace sorvane::window
