#pragma once

// Where a window's controls stand, whatever toolkit draws them.

namespace sorvane::window {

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
// A control drawn as bare text (the "?") reaches this far around its text, for
// its focus frame and an easier click.
inline constexpr int kFocusMargin = 2;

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

} // namespace sorvane::window
