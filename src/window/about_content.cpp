#include "window/about_content.h"

#include "text/texts.h"
#include "text/translation.h"

namespace sorvane::window {

AboutContent aboutContent(WindowKind kind)
{
    AboutContent about;
    about.greeting = text::tr(text::window::kAboutGreeting);
    const Acknowledgement cmake{"Cross-platform Make", "CMake", "cmake.org"};
    const Acknowledgement googleTest{"Google Test", "GoogleTest", "github.com/google/googletest"};
    const Acknowledgement gcc{"GNU Compiler Collection", "GCC", "gcc.gnu.org"};
    if (kind == WindowKind::qt)
        about.acknowledgements = {{{"The Qt Project", "Qt", "www.qt.io"},
                                   cmake,
                                   googleTest,
                                   gcc,
                                   {"Debian GNU/Linux", "Debian", "www.debian.org"}}};
    else
        about.acknowledgements = {{{"MinGW-w64", "MinGW-w64", "www.mingw-w64.org"},
                                   gcc,
                                   cmake,
                                   googleTest,
                                   {"Wine Is Not an Emulator", "Wine", "www.winehq.org"}}};
    about.authorHeading = text::tr(text::window::kAboutAuthorHeading);
    about.author = {text::tr(text::window::kAboutAuthorName), "the Sorvane contributors", ""};
    about.date = text::tr(text::window::kAboutDate);
    return about;
}

} // namespace sorvane::window
