// The window's command line: which path goes to which box, and what ends the
// program before the window opens.

#include "window/window_args.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

using sorvane::window::parseWindowArgs;
using sorvane::window::WindowArgs;
using Action = WindowArgs::Action;

namespace {

struct Case {
    const char* name;
    // "F" stands for an existing file, "D" and "E" for two existing directories.
    std::vector<std::string> args;
    Action action;
    std::string fileName; // expected, with the same stand-ins
    std::string dirName;
    std::string error;    // expected, followed by the argument it names
    std::string errorArg; // with the same stand-ins
};

class WindowArgsTest : public ::testing::TestWithParam<Case> {};

TEST_P(WindowArgsTest, SortsPathsAndAnswers)
{
    // These entries have to exist before the parser runs: the test expects an existing directory
    // in the directory box and other paths in the file box.
    sorvane::testing::TempDir tmp;
    sorvane::testing::writeFile(tmp / "a.php", "x");
    sorvane::testing::makeDirs(tmp / "site");
    sorvane::testing::makeDirs(tmp / "lib");
    auto real = [&tmp](const std::string& s) {
        if (s == "F")
            return tmp / "a.php";
        if (s == "D")
            return tmp / "site";
        if (s == "E")
            return tmp / "lib";
        return s;
    };
    const Case& c = GetParam();
    std::vector<std::string> args;
    for (const std::string& arg : c.args)
        args.push_back(real(arg));

    const WindowArgs parsed = parseWindowArgs(*sorvane::fsys::makeFileServices(), args);
    EXPECT_EQ(parsed.action, c.action);
    // Only the fields that go with the action are compared; for help and version the action alone
    // is checked.
    if (c.action == Action::openWindow) {
        EXPECT_EQ(parsed.fileName, real(c.fileName));
        EXPECT_EQ(parsed.dirName, real(c.dirName));
    } else if (c.action == Action::usageError) {
        // The message ends with the argument that was refused. For TwoDirectories this is the path
        // of "lib", since "site" has already taken the directory box.
        EXPECT_EQ(parsed.error, c.error + real(c.errorArg));
    }
}

// In TwoFiles the second path does not exist and so counts as a file name too, which makes it the
// one too many.
const Case kCases[] = {
    {"Nothing", {}, Action::openWindow, "", "", "", ""},
    {"AFile", {"F"}, Action::openWindow, "F", "", "", ""},
    {"ADirectory", {"D"}, Action::openWindow, "", "D", "", ""},
    {"OneOfEachInEitherOrder", {"D", "F"}, Action::openWindow, "F", "D", "", ""},
    // A name that does not exist yet is a file name, as in the file box.
    {"AMissingPathIsAFile", {"/no/such/file.php"}, Action::openWindow, "/no/such/file.php", "", "", ""},
    {"AnEmptyNameIsPassedOver", {"", "D"}, Action::openWindow, "", "D", "", ""},
    {"ADashNameAfterTheEnd", {"--", "-x.php"}, Action::openWindow, "-x.php", "", "", ""},
    {"ALoneDashIsAName", {"-"}, Action::openWindow, "-", "", "", ""},
    {"Help", {"--help"}, Action::help, "", "", "", ""},
    {"ShortHelp", {"-h"}, Action::help, "", "", "", ""},
    {"Version", {"--version"}, Action::version, "", "", "", ""},
    // Help answers even among options meant for the toolkit.
    {"HelpWinsOverAnError", {"-platform", "offscreen", "--help"}, Action::help, "", "", "", ""},
    {"HelpBeforeVersion", {"--version", "--help"}, Action::help, "", "", "", ""},
    {"HelpAfterTheEndIsAName", {"--", "--help"}, Action::openWindow, "--help", "", "", ""},
    {"UnknownOption", {"--bogus", "F"}, Action::usageError, "", "", "неизвестный параметр: ", "--bogus"},
    {"TwoFiles", {"F", "/no/such"}, Action::usageError, "", "", "лишний аргумент: ", "/no/such"},
    {"TwoDirectories", {"D", "E"}, Action::usageError, "", "", "лишний аргумент: ", "E"},
};

INSTANTIATE_TEST_SUITE_P(WindowArgs, WindowArgsTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& row) {
                             // GoogleTest builds the test names from these strings, so each must
                             // be unique and hold only letters, digits and underscores.
                             return std::string(row.param.name);
                         });

} // namespace

namespace {

// A platform named on the command line goes before the one in the environment. A display matters
// for xcb and Wayland platforms and when no platform is named.
TEST(WindowDisplay, IsMissingOnlyWhereADesktopPlatformHasNoDisplay)
{
    using sorvane::window::DisplayEnvironment;
    struct Row {
        const char* what;
        std::vector<std::string> args;
        // In the rows the three strings are the platform name, the X11 display and the Wayland
        // display; nullptr is a variable that is not set.
        DisplayEnvironment environment;
        bool lacks;
    } rows[] = {
        {"over SSH: nothing set", {}, {}, true},
        {"empty variables count as unset", {}, {"", "", ""}, true},
        {"X11", {}, {nullptr, ":0", nullptr}, false},
        {"Wayland", {}, {nullptr, nullptr, "wayland-0"}, false},
        {"xcb named, no display", {}, {"xcb", nullptr, nullptr}, true},
        {"wayland-egl named, no display", {}, {"wayland-egl", nullptr, nullptr}, true},
        {"a list starting with xcb", {}, {"xcb:offscreen", nullptr, nullptr}, true},
        {"offscreen needs no display", {}, {"offscreen", nullptr, nullptr}, false},
        {"-platform on the command line", {"-platform", "vnc"}, {}, false},
        {"-platform over the variable", {"-platform", "xcb"}, {"offscreen", nullptr, nullptr}, true},
        {"-platform after -- is a path", {"--", "-platform", "vnc"}, {}, true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(sorvane::window::lacksDisplay(row.args, row.environment), row.lacks) << row.what;
}

} // namespace
