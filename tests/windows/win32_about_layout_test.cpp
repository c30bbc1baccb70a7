// The native window's about panel, laid out in the fonts that draw it at 96
// and at 192 dots per inch, in Russian and in English: the heading's
// reflection stands below the heading and above the first line, every line
// lies inside the panel and none over another, and every word is shown.

#include <gtest/gtest.h>

#include <string>

#include "base/wide.h"
#include "text/translation.h"
#include "ui_win32/about_layout.h"
#include "window/layout.h"

using namespace sorvane::win32ui;
namespace layout = sorvane::window::layout;

namespace {

// Every word of the content, in order, as the panel is to show them.
std::wstring wordsOf(const sorvane::window::AboutContent& about)
{
    std::string all = about.greeting;
    const auto credit = [&all](const sorvane::window::Acknowledgement& a) {
        all += a.name + " (" + a.shortName + ")" + (a.address.empty() ? "" : " - " + a.address);
    };
    for (const auto& a : about.acknowledgements)
        credit(a);
    all += about.authorHeading;
    credit(about.author);
    all += about.date;
    std::wstring words;
    for (const wchar_t c : sorvane::base::widen(all))
        if (c != L' ')
            words += c;
    return words;
}

} // namespace

TEST(WinAboutLayout, ReflectionBelowTheHeadingAndEveryLineInsideThePanel)
{
    const struct {
        int dpi;
        const char* language;
    } cases[] = {{96, "ru"}, {192, "ru"}, {96, "en"}, {192, "en"}};
    HDC screen = ::GetDC(nullptr);
    HDC dc = ::CreateCompatibleDC(screen);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.dpi) + " dpi, " + c.language);
        sorvane::text::chooseLanguage({c.language});
        const auto scaled = [&c](int pixels) { return ::MulDiv(pixels, c.dpi, 96); };
        const sorvane::window::Rect shown = layout::aboutShown(layout::kClientWidth, layout::kClientHeight);
        const RECT panel{0, 0, scaled(shown.width), scaled(shown.height)};
        const AboutFonts fonts(c.dpi);
        const auto about = sorvane::window::aboutContent(sorvane::window::WindowKind::win32);
        const AboutLayout laid = layOutAbout(dc, fonts, about, panel.right, c.dpi);

        EXPECT_GT(laid.titleBox.bottom, laid.titleBox.top);
        EXPECT_EQ(laid.reflection.top, laid.titleBox.bottom);
        EXPECT_EQ(laid.reflection.bottom - laid.reflection.top, laid.titleBox.bottom - laid.titleBox.top);
        ASSERT_FALSE(laid.runs.empty());
        EXPECT_GT(laid.runs.front().box.top, laid.reflection.bottom);
        std::wstring shownWords;
        for (std::size_t i = 0; i < laid.runs.size(); ++i) {
            const RECT& box = laid.runs[i].box;
            EXPECT_GE(box.left, scaled(8)) << i;
            EXPECT_LE(box.right, panel.right - scaled(8)) << i;
            EXPECT_LE(box.bottom, panel.bottom - scaled(2)) << i;
            for (std::size_t j = 0; j < i; ++j) {
                RECT both;
                EXPECT_FALSE(::IntersectRect(&both, &box, &laid.runs[j].box)) << i << " over " << j;
            }
            for (const wchar_t ch : laid.runs[i].text)
                if (ch != L' ')
                    shownWords += ch;
        }
        EXPECT_EQ(sorvane::base::narrow(shownWords), sorvane::base::narrow(wordsOf(about)));
    }
    ::DeleteDC(dc);
    ::ReleaseDC(nullptr, screen);
    sorvane::text::chooseLanguage({"ru"});
}
