// sorvane.exe from the keyboard alone, driven from another process with
// posted keys, as the keyboard's reach its message loop: Tab through every
// control in reading order, Alt and the marked letters (the source texts:
// the suite runs in Russian), Space, Enter, Esc and the about panel.

#include <gtest/gtest.h>

#include "text/texts.h"
#include "ui_win32/control_ids.h"
#include "win32_fixture.h"
#include "window_driver.h"

using namespace sorvane::testing;
using namespace sorvane::win32ui;

namespace {

// Every control that takes the focus, in the order that Tab goes through them.
constexpr int kTabOrder[] = {kFileNameEdt, kFileNameBtn,    kDirNameEdt, kDirNameBtn, kFilesType,
                             kMakeBackup,  kBackupFilesExt, kMakeReport, kSearchBtn,  kAboutLink};

bool aboutShown(const WindowDriver& driver)
{
    return ::IsWindowVisible(driver.control(kAboutPnl)) != 0;
}

// Presses Tab until the control has the focus (twice round at the most),
// each time once the focus has moved on from where it was; whether it has.
bool tabTo(const WindowDriver& driver, int control)
{
    int focused = driver.focusedId();
    for (std::size_t i = 0; i < 2 * std::size(kTabOrder) && focused != control; ++i) {
        driver.pressKey(VK_TAB);
        focused = driver.waitForFocusOff(focused);
    }
    return focused == control;
}

} // namespace

// Each control in turn and back to the first. Where the focus is and the
// marked letters are shown.
TEST(WinWindowKeys, TabWalksEveryControlInReadingOrder)
{
    WindowDriver driver;
    ASSERT_TRUE(driver.start(SORVANE_EXE));
    const auto cues = ::SendMessageW(driver.window(), WM_QUERYUISTATE, 0, 0);
    EXPECT_EQ(cues & (UISF_HIDEFOCUS | UISF_HIDEACCEL), 0);
    for (std::size_t i = 0; i <= std::size(kTabOrder); ++i) {
        ASSERT_TRUE(driver.waitForFocus(kTabOrder[i % std::size(kTabOrder)]))
            << "stop " << i << ", the focus on " << driver.focusedId();
        driver.pressKey(VK_TAB);
    }
    EXPECT_EQ(driver.close(), 0u);
}

// Enter presses the focused "?" (the about panel); on any other control but
// the "..." buttons (which open their pickers) it runs the job: with nothing
// named, the validation box, after which the focus is where it was.
TEST(WinWindowKeys, EnterRunsTheJob)
{
    WindowDriver driver;
    ASSERT_TRUE(driver.start(SORVANE_EXE));
    for (const int control : kTabOrder) {
        SCOPED_TRACE(control);
        ASSERT_TRUE(tabTo(driver, control));
        if (control == kFileNameBtn || control == kDirNameBtn)
            continue; // a picker is a dialog of the system's, left alone here
        if (control == kAboutLink) {
            driver.pressKey(VK_RETURN);
            EXPECT_TRUE(aboutShown(driver));
            EXPECT_FALSE(driver.boxShown());
            continue;
        }
        EXPECT_EQ(driver.pressEnterExpectingBox(control).caption, sorvane::text::kValidationCaption);
        EXPECT_TRUE(driver.waitForFocus(control)) << driver.focusedId(); // back once the window is active
    }
    EXPECT_EQ(driver.close(), 0u);
}

// Space on the focused check box ticks or clears it, as a click does: the
// backup box then disables the extension box, which Tab passes over.
TEST(WinWindowKeys, SpaceTicksTheFocusedCheckBox)
{
    WindowDriver driver;
    ASSERT_TRUE(driver.start(SORVANE_EXE));
    ASSERT_TRUE(tabTo(driver, kMakeBackup));
    driver.pressKey(VK_SPACE);
    EXPECT_FALSE(driver.checked(kMakeBackup));
    EXPECT_FALSE(driver.enabled(kBackupFilesExt));
    driver.pressKey(VK_TAB);
    EXPECT_TRUE(driver.waitForFocus(kMakeReport)) << driver.focusedId();
    driver.pressKey(VK_SPACE);
    EXPECT_TRUE(driver.checked(kMakeReport));
    driver.pressKey(VK_SPACE);
    EXPECT_FALSE(driver.checked(kMakeReport));
    EXPECT_EQ(driver.close(), 0u);
}

// Alt and a label's letter take the focus to its box; a check box's ticks or
// clears it; the process button's runs the job.
TEST(WinWindowKeys, MnemonicsReachTheirControls)
{
    struct Case {
        wchar_t letter;
        int control; // where the focus goes
        int ticked;  // the check box that changes, or 0
        bool runs;
    } cases[] = {
        {L'ф', kFileNameEdt, 0, false},
        {L'Д', kDirNameEdt, 0, false},
        {L'т', kFilesType, 0, false},
        {L'к', kMakeBackup, kMakeBackup, false},
        {L'Ч', kMakeReport, kMakeReport, false},
        {L'о', kSearchBtn, 0, true},
    };
    WindowDriver driver;
    ASSERT_TRUE(driver.start(SORVANE_EXE));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        ASSERT_TRUE(tabTo(driver, kAboutLink)); // away from every target
        const bool wasTicked = c.ticked && driver.checked(c.ticked);
        driver.pressAlt(c.letter);
        if (c.runs)
            EXPECT_EQ(driver.expectBox().caption, sorvane::text::kValidationCaption);
        else
            EXPECT_FALSE(driver.boxShown());
        EXPECT_TRUE(driver.waitForFocus(c.control)) << driver.focusedId();
        if (c.ticked) {
            EXPECT_NE(driver.checked(c.ticked), wasTicked);
        }
    }
    EXPECT_EQ(driver.close(), 0u);
}

// Space on the "?" shows the about panel, which takes the keys: Esc, Enter
// or Space hide it and give the focus back to the "?" (nothing is run); Tab
// and a letter with Alt hide it on their way to a control under it.
TEST(WinWindowKeys, TheAboutPanelFromTheKeyboard)
{
    struct Case {
        const char* what;
        UINT key; // or 0 for Alt and the directory box's letter
        int focusAfter;
    } cases[] = {
        {"Esc", VK_ESCAPE, kAboutLink}, {"Enter", VK_RETURN, kAboutLink}, {"Space", VK_SPACE, kAboutLink},
        {"Tab", VK_TAB, kFileNameEdt},  {"Alt", 0, kDirNameEdt},
    };
    WindowDriver driver;
    ASSERT_TRUE(driver.start(SORVANE_EXE));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(tabTo(driver, kAboutLink));
        driver.pressKey(VK_SPACE);
        ASSERT_TRUE(driver.waitForFocus(kAboutPnl));
        EXPECT_TRUE(aboutShown(driver));
        if (c.key)
            driver.pressKey(c.key);
        else
            driver.pressAlt(L'д');
        EXPECT_FALSE(aboutShown(driver));
        EXPECT_TRUE(driver.waitForFocus(c.focusAfter)) << driver.focusedId();
        EXPECT_FALSE(driver.boxShown());
    }
    EXPECT_EQ(driver.close(), 0u);
}
