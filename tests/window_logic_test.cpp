#include "window/about_content.h"
#include "window/close_guard.h"
#include "window/picker_rules.h"
#include "window/progress_fraction.h"
#include "window/layout.h"
#include "window/yield_pacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/separator.h"
#include "support/memory_disk.h"

using namespace sorvane::window;

TEST(WindowLayout, LabelsStandFourPixelsAboveTheirBoxes)
{
    // The labels of the three boxes: "Файл:" at 71, "Директория:" at 119, "Типы файлов:" at 167.
    EXPECT_EQ(layout::labelAbove(layout::kFileBox).top, 71);
    EXPECT_EQ(layout::labelAbove(layout::kDirBox).top, 119);
    EXPECT_EQ(layout::labelAbove(layout::kTypesBox).top, 167);
    EXPECT_EQ(layout::labelAbove(layout::kTypesBox).left, 8);
}

TEST(WindowLayout, ShownAboutPanelFillsTheSpaceBetweenHeaderAndStatusBar)
{
    const Rect shown = layout::aboutShown(305, 312);
    EXPECT_EQ(shown.left, 0);
    EXPECT_EQ(shown.top, 65);
    EXPECT_EQ(shown.width, 305);
    EXPECT_EQ(shown.top + shown.height, 293);
}

namespace {
// The case written with "/" and turned into the platform's separator.
std::string native(std::string path)
{
    for (char& c : path)
        if (c == '/')
            c = sorvane::base::kSeparator;
    return path;
}
} // namespace

TEST(Pickers, StartWithoutTheTrailingSeparator)
{
    struct Case {
        const char* box;
        const char* fileStart;
        const char* folderStart;
    } cases[] = {
        {"", "", "/cwd"},                            // empty box: the folder picker starts in the current dir
        {"/srv/site/", "/srv/site", "/srv/site"},    // one separator removed
        {"/srv/site", "/srv/site", "/srv/site"},     // nothing to remove
        {"/srv/site//", "/srv/site/", "/srv/site/"}, // only one
        {"/", "/", "/"},                             // the root stays the root
        {"  name ", "  name ", "  name "},           // no trimming
    };
    for (const auto& c : cases) {
        EXPECT_EQ(filePickerStart(native(c.box)), native(c.fileStart)) << c.box;
        EXPECT_EQ(folderPickerStart(native(c.box), native("/cwd")), native(c.folderStart)) << c.box;
    }
}

TEST(Pickers, FolderReplacesTheTextOnlyWhenAnotherFolderIsConfirmed)
{
    EXPECT_EQ(folderPickerResult("/a", std::nullopt), std::nullopt);  // cancelled
    EXPECT_EQ(folderPickerResult("/a", std::string()), std::nullopt); // no file-system path
    EXPECT_EQ(folderPickerResult("/a", std::string("/a")), std::nullopt);
    EXPECT_EQ(folderPickerResult(native("/a/"), native("/a")), std::nullopt); // the same folder
    EXPECT_EQ(folderPickerResult("/a", std::string("/b")), std::string("/b"));
    EXPECT_EQ(folderPickerResult("", std::string("/b")), std::string("/b"));
}

TEST(Drop, DirectoriesGoToTheDirectoryBoxEverythingElseToTheFileBox)
{
    sorvane::testing::MemoryDisk disk;
    disk.addFile(native("/d/a.php"), "x");
    EXPECT_EQ(dropTargetFor(disk, native("/d")), DropTarget::dirBox);
    EXPECT_EQ(dropTargetFor(disk, native("/d/a.php")), DropTarget::fileBox);
    EXPECT_EQ(dropTargetFor(disk, native("/d/gone")), DropTarget::fileBox);
}

TEST(Progress, FractionStaysBetweenZeroAndOne)
{
    EXPECT_EQ(progressFraction(0, 0), 0.0); // an empty tree
    EXPECT_EQ(progressFraction(0, 4), 0.0);
    EXPECT_EQ(progressFraction(1, 4), 0.25);
    EXPECT_EQ(progressFraction(4, 4), 1.0);
    EXPECT_EQ(progressFraction(5, 4), 1.0);
}

TEST(YieldPacer, LetsTheFirstYieldThroughThenOneAnInterval)
{
    using namespace std::chrono_literals;
    YieldPacer pacer(10ms);
    const auto t0 = YieldPacer::Clock::time_point{} + 1h;
    EXPECT_TRUE(pacer.due(t0));
    EXPECT_FALSE(pacer.due(t0 + 9ms));
    EXPECT_TRUE(pacer.due(t0 + 10ms));
    EXPECT_FALSE(pacer.due(t0 + 11ms));
    EXPECT_TRUE(pacer.due(t0 + 1s));
}

// Each window thanks what its build uses, and only that: Qt in the Qt
// window, none in the native one, which a Qt build does not make.
TEST(About, HoldsFiveAcknowledgementsAndTheAuthor)
{
    const struct {
        WindowKind kind;
        const char* thanked;
        const char* notThanked;
    } cases[] = {{WindowKind::qt, "Qt", "Wine"}, {WindowKind::win32, "MinGW-w64", "Qt"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.thanked);
        const AboutContent about = aboutContent(c.kind);
        EXPECT_FALSE(about.greeting.empty());
        std::vector<std::string> thanked;
        for (const auto& credit : about.acknowledgements) {
            EXPECT_FALSE(credit.name.empty());
            EXPECT_FALSE(credit.address.empty()) << credit.name;
            thanked.push_back(credit.shortName);
        }
        EXPECT_NE(std::find(thanked.begin(), thanked.end(), c.thanked), thanked.end());
        EXPECT_EQ(std::find(thanked.begin(), thanked.end(), c.notThanked), thanked.end());
        EXPECT_EQ(about.author.shortName, "the Sorvane contributors");
        EXPECT_FALSE(about.date.empty());
    }
}

// A close asked for during a run waits for the run's end, on every way out of
// it, and comes once; one asked for outside a run goes ahead at once.
TEST(CloseGuard, HoldsACloseBackUntilTheRunHasEnded)
{
    CloseGuard guard;
    int closes = 0;
    const auto close = [&closes] { ++closes; };
    EXPECT_TRUE(guard.mayClose());
    guard.guard(
        [&] {
            EXPECT_FALSE(guard.mayClose());
            EXPECT_FALSE(guard.mayClose());
            EXPECT_EQ(closes, 0);
        },
        close);
    EXPECT_EQ(closes, 1);
    guard.guard([] {}, close);
    EXPECT_EQ(closes, 1); // none asked for
    EXPECT_THROW(guard.guard(
                     [&] {
                         guard.mayClose();
                         throw std::runtime_error("the run failed");
                     },
                     close),
                 std::runtime_error);
    EXPECT_EQ(closes, 2);
    EXPECT_TRUE(guard.mayClose());
}
