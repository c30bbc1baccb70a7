#pragma once

// Where the about panel's parts stand, measured in the fonts that draw them:
// the heading, its reflection below it, and the text below the reflection,
// each line wrapped at blanks to the panel's width.

#include <string>
#include <vector>

#include "base/win32_api.h"
#include "window/about_content.h"

namespace sorvane::win32ui {

// The panel's three fonts at `dpi` (96: the sizes of the window's layout).
class AboutFonts {
public:
    explicit AboutFonts(int dpi);
    ~AboutFonts();
    AboutFonts(const AboutFonts&) = delete;
    AboutFonts& operator=(const AboutFonts&) = delete;

    HFONT title() const { return title_; }
    HFONT plain() const { return plain_; }
    HFONT bold() const { return bold_; }

private:
    HFONT title_;
    HFONT plain_;
    HFONT bold_;
};

// A piece of one line, in the plain or the bold font.
struct AboutRun {
    std::wstring text;
    bool bold;
    RECT box;
};

struct AboutLayout {
    std::wstring title;
    RECT titleBox;
    RECT reflection; // the heading mirrored, just below it
    std::vector<AboutRun> runs;
};

// The layout of `about` in a panel `panelWidth` pixels wide at `dpi`,
// measured through `dc`.
AboutLayout layOutAbout(HDC dc, const AboutFonts& fonts, const window::AboutContent& about, int panelWidth,
                        int dpi);

} // namespace sorvane::win32ui
