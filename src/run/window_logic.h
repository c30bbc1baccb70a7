#pragma once

// What every window of Sorvane shares, whatever toolkit draws it: the texts
// of the controls, their defaults and places, the about panel's content, the
// pickers' starting folders and results, where a dropped path goes, and the
// progress fraction. The window classes only wire their controls to this.

#include <array>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

namespace sorvane::text::window {

inline constexpr char kHeaderTitle[] = "Sorvane";
inline constexpr char kHeaderDescription[] = "Утилита для рекруссивного удаления UTF8 BOM из файлов.";
inline constexpr char kAboutLink[] = "?";
inline constexpr char kFileLabel[] = "Файл:";
inline constexpr char kDirLabel[] = "Директория:";
inline constexpr char kTypesLabel[] = "Типы файлов:";
inline constexpr char kMakeBackup[] = "Делать копии файлов";
inline constexpr char kMakeReport[] = "Отчет";
inline constexpr char kSearchButton[] = "Обработать";
inline constexpr char kFolderPrompt[] = "Выберите каталог:";
inline constexpr char kAboutTitle[] = "Пользуясь случаем..";
// Tool tip of the buttons at the right end of the file and directory boxes.
inline constexpr char kPickerHint[] = "Выбрать (F4)";

} // namespace sorvane::text::window

namespace sorvane::run {

// The state of the controls when the window opens.
struct ControlDefaults {
    std::string fileName;
    std::string dirName;
    std::string types;
    bool makeBackup;
    std::string backupExt;
    bool makeReport;
    std::string status;
    bool aboutShown;
    bool searchEnabled;
};
ControlDefaults controlDefaults();

// Places in pixels at 96 dots per inch, from the top left corner of the
// client area (or of the header or about panel for what lies in them).
struct Rect {
    int left;
    int top;
    int width;
    int height;
};

namespace layout {
inline constexpr int kClientWidth = 305;
inline constexpr int kClientHeight = 312;
inline constexpr int kHeaderHeight = 65; // the header panel, full width
inline constexpr int kStatusHeight = 19; // the status bar, full width, at the bottom
inline constexpr int kPickerButtonWidth = 18;
inline constexpr int kLabelGap = 4; // an edit box's label stands this far above it
inline constexpr int kLabelTextHeight = 13;

// In the header panel.
inline constexpr Rect kTitle{8, 8, 0, 0}; // sized to its text
inline constexpr Rect kDescription{8, 32, 289, 25};
inline constexpr Rect kAboutLink{296, 3, 5, 13};
inline constexpr Rect kHeaderBevel{0, 56, kClientWidth, 9};

inline constexpr Rect kFileBox{8, 88, 289, 21};
inline constexpr Rect kDirBox{8, 136, 289, 21};
inline constexpr Rect kTypesBox{8, 184, 289, 21};
inline constexpr Rect kMakeBackup{8, 216, 137, 20};
inline constexpr Rect kBackupExt{144, 216, 57, 21};
inline constexpr Rect kMakeReport{248, 216, 49, 20};
inline constexpr Rect kSearchButton{8, 248, 289, 33};
inline constexpr Rect kAboutHidden{216, 280, 145, 93};

// In the about panel.
inline constexpr Rect kAboutTitle{8, 8, 185, 40};
inline constexpr Rect kAboutText{16, 48, 257, 145};

// The label above an edit box: at the box's left edge, 4 pixels above it.
constexpr Rect labelAbove(const Rect& box)
{
    return Rect{box.left, box.top - kLabelTextHeight - kLabelGap, box.width, kLabelTextHeight};
}

// The about panel once shown: the full width between the header and the
// status bar of a client area `clientWidth` x `clientHeight`.
constexpr Rect aboutShown(int clientWidth, int clientHeight)
{
    return Rect{0, kHeaderHeight, clientWidth, clientHeight - kStatusHeight - kHeaderHeight};
}
} // namespace layout

// The about panel's text: a greeting, five acknowledgements, an empty line,
// the author's heading and line, a date. Each acknowledgement and the author
// read "name (short name) - web address", the name part in bold.
struct Acknowledgement {
    std::string name;
    std::string shortName;
    std::string address; // may be empty: then no " - address" part
};
struct AboutContent {
    std::string greeting;
    std::array<Acknowledgement, 5> acknowledgements;
    std::string authorHeading;
    Acknowledgement author;
    std::string date;
};
AboutContent aboutContent();

// The box's text without one trailing path separator; a lone separator (the
// root) is kept, as removing it would name a different folder.
std::string withoutTrailingSeparator(const std::string& text);

// Where the file picker starts: the file box's text without its trailing separator.
std::string filePickerStart(const std::string& boxText);

// Where the folder picker starts: the directory box's text without its
// trailing separator, or `currentDir` when the box is empty.
std::string folderPickerStart(const std::string& boxText, const std::string& currentDir);

// The directory box's new text after the folder picker: the chosen folder
// when one was confirmed and it is not the folder the box already names (with
// or without its trailing separator); nothing (the box keeps its text) on
// cancel, for a folder without a path, or for the same folder.
std::optional<std::string> folderPickerResult(const std::string& boxText,
                                              const std::optional<std::string>& chosen);

// A path dropped on the window fills the directory box when it names a
// directory and the file box otherwise.
enum class DropTarget { fileBox, dirBox };
DropTarget dropTargetFor(const std::string& path);

// Paces the run's yields to the window: handling the window's pending input
// costs microseconds even when there is none, and a run yields once a file,
// so a window lets a yield through only when `interval` has passed since the
// last one it let through (the first always passes). Input then waits at most
// that long, well below what a user notices.
class YieldPacer {
public:
    using Clock = std::chrono::steady_clock;
    explicit YieldPacer(Clock::duration interval) : interval_(interval) {}

    bool due(Clock::time_point now = Clock::now())
    {
        if (passed_ && now - last_ < interval_)
            return false;
        passed_ = true;
        last_ = now;
        return true;
    }

private:
    Clock::duration interval_;
    Clock::time_point last_;
    bool passed_ = false;
};

// The share of the tree's files processed so far, from 0 to 1 (0 while none were found).
double progressFraction(std::size_t done, std::size_t total);

} // namespace sorvane::run
