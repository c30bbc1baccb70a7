// sorvane.exe driven from another process: it starts into its window with
// every control at its default, and a click on the process button, or Enter
// in a box, runs a real run on a temporary tree, whose final text the status
// bar then shows; an error or a changed input takes that text away.

#include <gtest/gtest.h>

#include <functional>

#include "base/version.h"
#include "fsys/io_error.h"
#include "fsys/win32/path.h"
#include "run/error_display.h"
#include "text/texts.h"
#include "run/run_settings.h"
#include "window/layout.h"
#include "support/command.h"
#include "support/example_site.h"
#include "ui_win32/control_ids.h"
#include "win32_fixture.h"
#include "window_driver.h"

using namespace sorvane::testing;
using namespace sorvane::win32ui;

TEST(WinWindow, StartsAtItsDefaultsAndRunsATree)
{
    WinDir dir;
    example_site::write(dir / "site");

    WindowDriver driver;
    ASSERT_TRUE(driver.start(SORVANE_EXE));
    EXPECT_EQ(driver.text(0), "Sorvane");
    const sorvane::run::ControlDefaults defaults;
    EXPECT_EQ(driver.text(kFileNameEdt), defaults.fileName);
    EXPECT_EQ(driver.text(kDirNameEdt), defaults.dirName);
    EXPECT_EQ(driver.text(kFilesType), defaults.types);
    EXPECT_EQ(driver.checked(kMakeBackup), defaults.makeBackup);
    EXPECT_EQ(driver.text(kBackupFilesExt), defaults.backupExt);
    EXPECT_TRUE(driver.enabled(kBackupFilesExt));
    EXPECT_EQ(driver.checked(kMakeReport), defaults.makeReport);
    EXPECT_EQ(driver.text(kStatusBar), defaults.status);
    EXPECT_TRUE(driver.enabled(kSearchBtn));
    EXPECT_FALSE(::IsWindowVisible(driver.control(kAboutPnl)));

    // The backup box keeps the extension box in step.
    ::SendMessageW(driver.control(kMakeBackup), BM_SETCHECK, BST_UNCHECKED, 0);
    driver.click(kMakeBackup);
    EXPECT_FALSE(driver.enabled(kBackupFilesExt));
    EXPECT_EQ(driver.text(kBackupFilesExt), "bak");
    ::SendMessageW(driver.control(kMakeBackup), BM_SETCHECK, BST_CHECKED, 0);
    driver.click(kMakeBackup);
    EXPECT_TRUE(driver.enabled(kBackupFilesExt));

    // "?" shows the about panel between the header and the status bar; a
    // click on the panel hides it again.
    driver.click(kAboutLink);
    HWND about = driver.control(kAboutPnl);
    EXPECT_TRUE(::IsWindowVisible(about));
    RECT shown;
    ::GetWindowRect(about, &shown);
    ::MapWindowPoints(nullptr, driver.window(), reinterpret_cast<POINT*>(&shown), 2);
    const sorvane::window::Rect expected = sorvane::window::layout::aboutShown(
        sorvane::window::layout::kClientWidth, sorvane::window::layout::kClientHeight);
    EXPECT_EQ(shown.left, expected.left);
    EXPECT_EQ(shown.top, expected.top);
    EXPECT_EQ(shown.right - shown.left, expected.width);
    EXPECT_EQ(shown.bottom - shown.top, expected.height);
    ::SendMessageW(about, WM_LBUTTONUP, 0, MAKELPARAM(20, 20));
    EXPECT_FALSE(::IsWindowVisible(about));

    driver.setText(kDirNameEdt, dir / "site");
    ::SendMessageW(driver.control(kMakeReport), BM_SETCHECK, BST_CHECKED, 0);
    driver.click(kSearchBtn);
    EXPECT_EQ(driver.text(kStatusBar), "Поиск завершен. Найдено и поправленно 2 файлов");
    EXPECT_TRUE(driver.enabled(kSearchBtn));
    EXPECT_EQ(readFile(dir / "site\\index.php"), example_site::kIndex);
    EXPECT_EQ(readFile(dir / "site\\lib\\util.php.backup.bak"), kBom + example_site::kUtil);
    EXPECT_TRUE(exists(dir / "site\\report-sorvane.log"));

    EXPECT_EQ(driver.close(), 0u);
}

// Enter in any box runs the job, as the process button does: with nothing
// named the validation box, with a tree named the run. While the button is
// disabled (during a run) Enter does nothing. The keys go through the
// window's message loop, as the keyboard's do.
TEST(WinWindow, EnterInABoxRunsTheJob)
{
    WinDir dir;
    example_site::write(dir / "site");
    WindowDriver driver;
    ASSERT_TRUE(driver.start(SORVANE_EXE));
    for (int box : {kFileNameEdt, kDirNameEdt, kFilesType, kBackupFilesExt}) {
        const WindowDriver::ShownBox shown = driver.pressEnterExpectingBox(box);
        EXPECT_EQ(shown.caption, sorvane::text::kValidationCaption) << box;
        EXPECT_EQ(shown.text, sorvane::text::kValidationMessage) << box;
    }

    ::EnableWindow(driver.control(kSearchBtn), FALSE);
    driver.pressEnter(kFileNameEdt);
    driver.settle();
    EXPECT_FALSE(driver.boxShown());
    ::EnableWindow(driver.control(kSearchBtn), TRUE);

    driver.setText(kDirNameEdt, dir / "site");
    driver.pressEnter(kDirNameEdt);
    EXPECT_TRUE(driver.waitForText(kStatusBar, sorvane::text::finalText(2))) << driver.text(kStatusBar);
    EXPECT_EQ(readFile(dir / "site\\index.php"), example_site::kIndex);
    EXPECT_EQ(driver.close(), 0u);
}

// The status bar tells of the last run: a change of anything the next run
// reads empties it, typed into a box, set as the pickers set a box, or
// ticked.
TEST(WinWindow, AChangedInputEmptiesTheStatusBar)
{
    WinDir dir;
    WindowDriver driver;
    ASSERT_TRUE(driver.start(SORVANE_EXE));
    const auto tick = [&driver](int id) { ::SendMessageW(driver.control(id), BM_CLICK, 0, 0); };
    struct Case {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        {"typed in the file box", [&] { driver.type(kFileNameEdt, L'x'); }},
        {"typed in the directory box", [&] { driver.type(kDirNameEdt, L'x'); }},
        {"typed in the types box", [&] { driver.type(kFilesType, L'x'); }},
        {"typed in the extension box", [&] { driver.type(kBackupFilesExt, L'x'); }},
        {"directory box set", [&] { driver.setText(kDirNameEdt, dir.path()); }},
        {"backup box", [&] { tick(kMakeBackup); }},
        {"report box", [&] { tick(kMakeReport); }},
    };
    for (const Case& c : cases) {
        // A run that fails on a missing file leaves its text in the status bar.
        driver.setText(kFileNameEdt, dir / "none.php");
        driver.clickExpectingBox(kSearchBtn);
        ASSERT_EQ(driver.text(kStatusBar), sorvane::text::kRunStopped) << c.name;
        c.change();
        EXPECT_EQ(driver.text(kStatusBar), "") << c.name;
    }
    EXPECT_FALSE(driver.checked(kMakeBackup));
    EXPECT_TRUE(driver.checked(kMakeReport));
    EXPECT_EQ(driver.close(), 0u);
}

// What goes wrong is told in a message box under the application title: a
// name that names nothing, and the file that failed with the system's reason.
// The status bar, under the box and after it, says that an error stopped the
// run, in place of the run's last text (the found text of the tree).
TEST(WinWindow, ErrorsAreShownWithTheFileAndTheReason)
{
    WinDir dir;
    writeFile(dir / "site\\a.php", kBom + "a");
    setAttributes(dir / "site\\a.php", FILE_ATTRIBUTE_READONLY);
    const std::string denied = sorvane::text::errorDisplayText(
        dir / "site\\a.php" + ": " + sorvane::fsys::systemMessage(ERROR_ACCESS_DENIED));
    struct Case {
        std::string file;
        std::string dir;
        std::string shown;
    } cases[] = {
        {dir / "none.php", "", "Файл не найден: " + dir / "none.php."},
        {"", dir / "none", "Каталог не найден: " + dir / "none."},
        {"", dir / "site", "Ошибка при обработке каталога: " + dir / "site.\n" + denied},
        {dir / "site\\a.php", "", "Ошибка при обработке файла: " + dir / "site\\a.php.\n" + denied},
    };
    WindowDriver driver;
    ASSERT_TRUE(driver.start(SORVANE_EXE));
    for (const Case& c : cases) {
        driver.setText(kFileNameEdt, c.file);
        driver.setText(kDirNameEdt, c.dir);
        const WindowDriver::ShownBox box = driver.clickExpectingBox(kSearchBtn);
        EXPECT_EQ(box.caption, "Sorvane") << c.shown;
        EXPECT_EQ(box.text, c.shown);
        EXPECT_EQ(box.status, sorvane::text::kRunStopped) << c.shown;
        EXPECT_EQ(driver.text(kStatusBar), sorvane::text::kRunStopped) << c.shown;
    }
    EXPECT_TRUE(driver.enabled(kSearchBtn));
    EXPECT_EQ(readFile(dir / "site\\a.php"), kBom + "a");
    EXPECT_EQ(driver.close(), 0u);
    setAttributes(dir / "site\\a.php", FILE_ATTRIBUTE_NORMAL);
}

// The paths on the command line go into their boxes as the Qt window puts
// them: a folder into the directory box, any other name into the file box,
// one of each in either order. Names in any script and with blanks come
// through whole; the other boxes keep their defaults, and a run takes what
// the boxes were given.
TEST(WinWindow, PutsThePathsOfItsCommandLineIntoTheirBoxes)
{
    WinDir dir;
    const std::string site = dir / "мой сайт";
    const std::string file = dir / "\xE6\x96\x87 a.php";
    example_site::write(site);
    writeFile(file, kBom + "x");
    const sorvane::run::ControlDefaults defaults;
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string file; // expected in the file box
        std::string dir;  // and in the directory box
    } cases[] = {
        {"a folder", {site}, defaults.fileName, site},
        {"a file", {file}, file, defaults.dirName},
        {"a file, then a folder", {file, site}, file, site},
        {"a folder, then a file", {site, file}, file, site},
        {"a name that is not there", {dir / "none.php"}, dir / "none.php", defaults.dirName},
        {"a folder after --", {"--", site}, defaults.fileName, site},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WindowDriver driver;
        ASSERT_TRUE(driver.start(SORVANE_EXE, c.args));
        EXPECT_EQ(driver.text(kFileNameEdt), c.file);
        EXPECT_EQ(driver.text(kDirNameEdt), c.dir);
        EXPECT_EQ(driver.text(kFilesType), defaults.types);
        EXPECT_EQ(driver.text(kBackupFilesExt), defaults.backupExt);
        EXPECT_EQ(driver.text(kStatusBar), defaults.status);
        EXPECT_EQ(driver.close(), 0u);
    }

    WindowDriver driver;
    ASSERT_TRUE(driver.start(SORVANE_EXE, {site, file}));
    driver.click(kSearchBtn);
    EXPECT_EQ(driver.text(kStatusBar), sorvane::text::finalText(3));
    EXPECT_EQ(readFile(file), "x");
    EXPECT_EQ(readFile(site + "\\index.php"), example_site::kIndex);
    EXPECT_EQ(driver.close(), 0u);
}

// --help, --version and a mistake on the command line answer without the
// window, on standard output or standard error where the program has them
// (a script's file or pipe; started without them, in a message box). The
// window takes no toolkit's options, and its help names none.
TEST(WinWindow, AnswersHelpVersionAndMistakesWithoutTheWindow)
{
    WinDir dir;
    makeDirs(dir / "a");
    makeDirs(dir / "b");
    const auto lines = [](const std::string& text) {
        std::string out;
        for (const char c : text)
            out += c == '\n' ? std::string("\r\n") : std::string(1, c);
        return out;
    };
    const std::string seeHelp = lines(sorvane::text::cli::seeHelp("sorvane") + "\n");
    struct Case {
        std::vector<std::string> args;
        int exitStatus;
        std::string out;
        std::string err;
    } cases[] = {
        {{"--help"}, 0, lines(sorvane::text::window_args::usage("sorvane", false)), ""},
        {{"--bogus", "-h"}, 0, lines(sorvane::text::window_args::usage("sorvane", false)), ""},
        {{"--version"}, 0, std::string("sorvane ") + sorvane::base::kVersion + "\r\n", ""},
        {{"--bogus"}, 2, "", "sorvane: неизвестный параметр: --bogus\r\n" + seeHelp},
        {{"-platform", "offscreen"}, 2, "", "sorvane: неизвестный параметр: -platform\r\n" + seeHelp},
        {{dir / "a", dir / "b"}, 2, "", "sorvane: лишний аргумент: " + dir / "b\r\n" + seeHelp},
    };
    const std::string program = sorvane::base::narrow(sorvane::fsys::win32::toWidePath(SORVANE_EXE));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        std::vector<std::string> argv{program};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const CommandResult result = runCommand(argv);
        EXPECT_EQ(result.exitStatus, c.exitStatus);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
    }
    EXPECT_EQ(sorvane::text::window_args::usage("sorvane", false).find("Qt"), std::string::npos);
}
