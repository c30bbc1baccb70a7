#include "ui_win32/about_layout.h"

#include "base/wide.h"
#include "text/texts.h"
#include "text/translation.h"
#include "window/layout.h"

namespace sorvane::win32ui {

namespace {

using base::widen;
namespace layout = window::layout;

HFONT makeFont(int height, int weight, const wchar_t* face)
{
    return ::CreateFontW(-height, 0, 0, 0, weight, FALSE, FALSE, FALSE, RUSSIAN_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, face);
}

SIZE extent(HDC dc, HFONT font, const std::wstring& text)
{
    HGDIOBJ old = ::SelectObject(dc, font);
    SIZE size{0, 0};
    ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    if (text.empty()) {
        TEXTMETRICW metrics;
        ::GetTextMetricsW(dc, &metrics);
        size.cy = metrics.tmHeight;
    }
    ::SelectObject(dc, old);
    return size;
}

// How many of the first characters of `text` fit in `width` (at least one,
// so that a line always moves on).
std::size_t fitting(HDC dc, HFONT font, const std::wstring& text, int width)
{
    HGDIOBJ old = ::SelectObject(dc, font);
    int fit = 0;
    SIZE size;
    ::GetTextExtentExPointW(dc, text.c_str(), static_cast<int>(text.size()), width, &fit, nullptr, &size);
    ::SelectObject(dc, old);
    return fit > 0 ? static_cast<std::size_t>(fit) : 1;
}

// Lays the lines out one word at a time: a word that does not fit on what
// is left of a line starts the next one, indented; a word wider than a whole
// line is cut where the line ends.
class LineSetter {
public:
    LineSetter(HDC dc, const AboutFonts& fonts, int left, int right, int top, int indent)
        : dc_(dc), fonts_(fonts), left_(left), right_(right), indent_(indent), x_(left), y_(top),
          lineHeight_(std::max(extent(dc, fonts.plain(), L"").cy, extent(dc, fonts.bold(), L"").cy))
    {
    }

    void add(const std::string& utf8, bool bold)
    {
        const std::wstring text = widen(utf8);
        HFONT font = bold ? fonts_.bold() : fonts_.plain();
        for (std::size_t at = 0; at < text.size();) {
            // A word with the blanks before it.
            std::size_t end = text.find_first_not_of(L' ', at);
            end = end == std::wstring::npos ? text.size() : text.find(L' ', end);
            end = end == std::wstring::npos ? text.size() : end;
            std::wstring word = text.substr(at, end - at);
            at = end;
            if (x_ + extent(dc_, font, word).cx > right_ && x_ > lineStart_) {
                newLine(indent_);
                word.erase(0, word.find_first_not_of(L' '));
            }
            while (!word.empty()) {
                const std::size_t fit = x_ + extent(dc_, font, word).cx > right_
                                            ? fitting(dc_, font, word, right_ - x_)
                                            : word.size();
                place(word.substr(0, fit), bold, font);
                word.erase(0, fit);
                if (!word.empty())
                    newLine(indent_);
            }
        }
    }

    // Ends the line; an empty line still takes its height.
    void endLine() { newLine(0); }

    std::vector<AboutRun> runs;

private:
    void newLine(int indent)
    {
        y_ += lineHeight_;
        lineStart_ = left_ + indent;
        x_ = lineStart_;
    }

    void place(const std::wstring& text, bool bold, HFONT font)
    {
        const SIZE size = extent(dc_, font, text);
        if (!runs.empty() && runs.back().bold == bold && runs.back().box.top == y_ &&
            runs.back().box.right == x_) {
            runs.back().text += text;
            runs.back().box.right += size.cx;
        } else {
            runs.push_back({text, bold, RECT{x_, y_, x_ + size.cx, y_ + lineHeight_}});
        }
        x_ += size.cx;
    }

    HDC dc_;
    const AboutFonts& fonts_;
    int left_;
    int right_;
    int indent_;
    int x_;
    int y_;
    int lineHeight_;
    int lineStart_ = left_;
};

} // namespace

AboutFonts::AboutFonts(int dpi)
    : title_(makeFont(::MulDiv(16, dpi, 96), FW_BOLD, L"MS Sans Serif")),
      plain_(makeFont(::MulDiv(11, dpi, 96), FW_NORMAL, L"Arial")),
      bold_(makeFont(::MulDiv(11, dpi, 96), FW_BOLD, L"Arial"))
{
}

AboutFonts::~AboutFonts()
{
    for (HFONT font : {title_, plain_, bold_})
        ::DeleteObject(font);
}

AboutLayout layOutAbout(HDC dc, const AboutFonts& fonts, const window::AboutContent& about, int panelWidth,
                        int dpi)
{
    const auto scaled = [dpi](int pixels) { return ::MulDiv(pixels, dpi, 96); };
    AboutLayout laid;
    laid.title = widen(text::tr(text::window::kAboutTitle));
    const SIZE title = extent(dc, fonts.title(), laid.title);
    const int left = scaled(layout::kAboutTitle.left);
    const int top = scaled(layout::kAboutTitle.top);
    laid.titleBox = RECT{left, top, left + title.cx, top + title.cy};
    laid.reflection = RECT{left, laid.titleBox.bottom, laid.titleBox.right, laid.titleBox.bottom + title.cy};

    // The text starts where the layout has it, or below the reflection when
    // the heading's font is taller than the layout's.
    const int textTop = std::max<int>(scaled(layout::kAboutText.top), laid.reflection.bottom + scaled(2));
    LineSetter lines(dc, fonts, scaled(layout::kAboutText.left),
                     panelWidth - scaled(layout::kAboutTitle.left), textTop, scaled(8));
    const auto credit = [&lines](const window::Acknowledgement& a) {
        lines.add(a.name + " (" + a.shortName + ")", true);
        if (!a.address.empty())
            lines.add(" - " + a.address, false);
        lines.endLine();
    };
    lines.add(about.greeting, false);
    lines.endLine();
    for (const window::Acknowledgement& a : about.acknowledgements)
        credit(a);
    lines.endLine();
    lines.add(about.authorHeading, false);
    lines.endLine();
    credit(about.author);
    lines.add(about.date, false);
    laid.runs = std::move(lines.runs);
    return laid;
}

} // namespace sorvane::win32ui
