// A run on Windows keeps a fixed number of folders open, whatever the size of
// the tree: a folder let go is opened again from its nearest open ancestor,
// one name at a time, and checked against what the walk found. The answers
// must be those of a run that keeps every folder open, and a folder swapped
// while it was let go must never be entered.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "cli/cli_main.h"
#include "fileops/walk.h"
#include "fsys/win32/path.h"
#include "fsys/win32/services.h"
#include "window/processing_run.h"
#include "text/texts.h"
#include "support/command.h"
#include "support/fake_window.h"
#include "win32_fixture.h"

using namespace sorvane::testing;
using sorvane::fsys::FollowLinks;
using sorvane::fsys::win32::toWidePath;
using sorvane::fsys::win32::Win32Services;

namespace {

// Every file below `dir`, by its path relative to `dir`, with its content.
void snapshot(const std::string& dir, const std::string& prefix, std::map<std::string, std::string>& out)
{
    for (const std::string& name : listDir(dir)) {
        const std::string path = winJoin(dir, name);
        if (attributesOf(path) & FILE_ATTRIBUTE_DIRECTORY)
            snapshot(path, prefix + name + "\\", out);
        else
            out[prefix + name] = readFile(path);
    }
}

// `text` with every `from` replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// SORVANE_FOLDER_CACHE for the processes started while it lives; the value
// it had comes back afterwards.
class FolderCacheVariable {
public:
    explicit FolderCacheVariable(const std::string& count)
    {
        wchar_t old[64];
        const DWORD got = ::GetEnvironmentVariableW(kName, old, 64);
        had_ = got > 0 && got < 64;
        if (had_)
            old_.assign(old, got);
        ::SetEnvironmentVariableW(kName, sorvane::fsys::win32::widen(count).c_str());
    }
    ~FolderCacheVariable() { ::SetEnvironmentVariableW(kName, had_ ? old_.c_str() : nullptr); }
    FolderCacheVariable(const FolderCacheVariable&) = delete;
    FolderCacheVariable& operator=(const FolderCacheVariable&) = delete;

private:
    static constexpr const wchar_t* kName = L"SORVANE_FOLDER_CACHE";
    bool had_ = false;
    std::wstring old_;
};

// A site of 42 folders: ten branches four levels deep, marked and unmarked
// files at every level, and a hidden folder with a marked file that every run
// passes over.
void makeSite(const std::string& site)
{
    writeFile(site + "\\index.php", kBom + "index");
    writeFile(site + "\\plain.php", "plain");
    writeFile(site + "\\readme.txt", kBom + "not a type of the run");
    for (int branch = 0; branch < 10; ++branch) {
        const std::string top = site + "\\b" + std::to_string(branch);
        writeFile(top + "\\top.php", branch % 2 ? "odd" : kBom + "even");
        writeFile(top + "\\l1\\l2\\middle.php", "unmarked");
        writeFile(top + "\\l1\\l2\\l3\\deep.php", kBom + "deep " + std::to_string(branch));
    }
    writeFile(site + "\\hidden\\h.php", kBom + "hidden");
    setAttributes(site + "\\hidden", FILE_ATTRIBUTE_HIDDEN);
}

struct Outcome {
    CommandResult cli;
    std::string report;
    std::map<std::string, std::string> files;
};

// sorvane-cli over a fresh site with `args`, keeping `budget` folders open;
// the site's path reads "SITE" in what the run wrote.
Outcome runWithBudget(const std::string& budget, std::vector<std::string> args)
{
    WinDir dir;
    const std::string site = dir / "site";
    makeSite(site);
    args.push_back(site);
    Outcome outcome;
    {
        const FolderCacheVariable variable(budget);
        outcome.cli = runSorvaneCli(args);
    }
    outcome.cli.out = replaced(outcome.cli.out, site, "SITE");
    outcome.cli.err = replaced(outcome.cli.err, site, "SITE");
    if (exists(site + "\\report-sorvane.log"))
        outcome.report = replaced(readFile(site + "\\report-sorvane.log"), site, "SITE");
    snapshot(site, "", outcome.files);
    outcome.files.erase("report-sorvane.log"); // compared as `report`, where the site's path is SITE
    return outcome;
}

} // namespace

TEST(WinFolderBudget, AnyBudgetGivesTheAnswersOfOneThatHoldsEveryFolder)
{
    const std::vector<std::vector<std::string>> modes = {
        {"--check", "--dir"},
        {"--report", "--dir"},
    };
    for (const std::vector<std::string>& mode : modes) {
        SCOPED_TRACE(mode.front());
        const Outcome full = runWithBudget("100000", mode);
        if (mode.front() == "--check") {
            EXPECT_EQ(full.cli.exitStatus, sorvane::cli::kMarksFound) << full.cli.err;
        } else {
            // The full run itself is right: every marked file of the walk, and
            // only those, lost its mark.
            EXPECT_EQ(full.cli.exitStatus, sorvane::cli::kDone) << full.cli.err;
            EXPECT_EQ(full.files.at("b0\\l1\\l2\\l3\\deep.php"), "deep 0");
            EXPECT_EQ(full.files.at("b0\\top.php"), "even");
            EXPECT_EQ(full.files.at("b1\\top.php"), "odd");
            EXPECT_EQ(full.files.at("b9\\l1\\l2\\l3\\deep.php.backup.bak"), kBom + "deep 9");
            EXPECT_EQ(full.files.at("hidden\\h.php"), kBom + "hidden");
            EXPECT_NE(full.report, "");
        }
        for (const char* budget : {"1", "2", "5"}) {
            SCOPED_TRACE(budget);
            const Outcome small = runWithBudget(budget, mode);
            EXPECT_EQ(small.cli.exitStatus, full.cli.exitStatus);
            EXPECT_EQ(small.cli.out, full.cli.out);
            EXPECT_EQ(small.cli.err, full.cli.err);
            EXPECT_EQ(small.report, full.report);
            EXPECT_EQ(small.files, full.files);
        }
    }
}

// Every folder of the walk is kept, as a run keeps them, yet only as many as
// the budget hold a handle: the others can be renamed meanwhile (a folder held
// without delete sharing cannot), and are found again once back in place.
TEST(WinFolderBudget, OnlyTheBudgetsWorthOfFoldersIsHeldOpen)
{
    constexpr std::size_t kBudget = 3;
    constexpr int kFolders = 30;
    WinDir dir;
    for (int k = 0; k < kFolders; ++k)
        writeFile(dir / ("f" + std::to_string(k) + "\\a.php"), "x");
    const Win32Services services(FollowLinks::yes, kBudget);
    const sorvane::fsys::FolderPtr root = services.openNamedFolder(dir.path()).folder;
    ASSERT_TRUE(root);
    const sorvane::base::PatternList patterns("*.php");
    const sorvane::fileops::Tree tree = sorvane::fileops::walkTree(services, root, patterns, 1, [] {});
    const sorvane::fileops::FolderList& folders = tree.dirs();
    ASSERT_EQ(folders.size(), std::size_t{kFolders + 1});

    std::size_t held = 0;
    for (int k = 0; k < kFolders; ++k) {
        const std::wstring path = toWidePath(dir / ("f" + std::to_string(k)));
        const std::wstring away = path + L"-away";
        if (!::MoveFileExW(path.c_str(), away.c_str(), 0)) {
            ++held;
            continue;
        }
        ASSERT_TRUE(::MoveFileExW(away.c_str(), path.c_str(), 0));
    }
    EXPECT_LE(held, kBudget);

    // Each folder is listed again: those let go are opened anew.
    std::size_t files = 0;
    for (const sorvane::fsys::FolderPtr& folder : folders)
        files += services.list(*folder, patterns, false).files.size();
    EXPECT_EQ(files, std::size_t{kFolders});
}

namespace {

// A window that runs `onFirstFound` when the run reports its first file: the
// walk is over then, and no file has been looked at yet.
class SwapWindow : public FakeWindow {
public:
    std::function<void()> onFirstFound;

    void fileFound(const std::string& path) override
    {
        FakeWindow::fileFound(path);
        if (onFirstFound)
            std::exchange(onFirstFound, nullptr)();
    }
};

void move(const std::string& from, const std::string& to)
{
    ASSERT_TRUE(::MoveFileExW(toWidePath(from).c_str(), toWidePath(to).c_str(), 0))
        << from << " -> " << to << ": " << ::GetLastError();
}

} // namespace

// With one folder held, the folder walked first of two alike lets go of its
// handle before the walk ends; it is then moved before its files are looked
// at. Whatever stands under its name when it is opened again is not the
// folder the walk found, nor is the folder itself anywhere else: nothing in
// either is touched, nor in its subfolder (reached through it), and the rest
// of the tree is processed.
TEST(WinFolderBudget, AFolderMovedWhileLetGoIsNeverEntered)
{
    enum class Then { swappedForAnother, movedOutside, movedInsideTheTree };
    const struct Case {
        const char* what;
        Then then;
    } cases[] = {
        {"swapped for another folder", Then::swappedForAnother},
        {"moved out of the tree, nothing in its place", Then::movedOutside},
        {"moved under another folder of the tree", Then::movedInsideTheTree},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WinDir dir;
        const std::string site = dir / "site";
        writeFile(site + "\\a.php", kBom + "a");
        for (const char* name : {"one", "two"}) {
            writeFile(site + "\\" + name + "\\f.php", kBom + "walked");
            writeFile(site + "\\" + name + "\\deeper\\f.php", kBom + "walked");
        }
        const std::string outside = dir / "outside";
        writeFile(outside + "\\f.php", kBom + "outside");
        writeFile(outside + "\\deeper\\f.php", kBom + "outside");
        std::vector<std::string> order;
        for (const std::string& name : searchOrder(site, "*")) {
            if (name != "a.php")
                order.push_back(name);
        }
        ASSERT_EQ(order.size(), 2u);
        const std::string first = site + "\\" + order[0];
        const std::string second = site + "\\" + order[1];
        const std::string moved = c.then == Then::movedInsideTheTree ? second + "\\moved" : dir / "moved";

        SwapWindow window;
        window.services = std::make_unique<Win32Services>(FollowLinks::yes, 1);
        window.dirName = site;
        window.onFirstFound = [&] {
            move(first, moved);
            if (c.then == Then::swappedForAnother)
                move(outside, first);
        };
        sorvane::window::searchBtnClick(window);

        EXPECT_EQ(window.status, sorvane::text::finalText(3));
        std::vector<std::string> changed;
        for (const std::string& event : window.events) {
            if (event.rfind("changed:", 0) == 0)
                changed.push_back(event.substr(8));
        }
        EXPECT_EQ(changed, (std::vector<std::string>{site + "\\a.php", second + "\\f.php",
                                                     second + "\\deeper\\f.php"}));
        const std::string other = c.then == Then::swappedForAnother ? first : outside;
        for (const std::string& folder : {moved, other}) {
            for (const char* name : {"\\f.php", "\\deeper\\f.php"}) {
                const std::string file = folder + name;
                EXPECT_EQ(readFile(file).substr(0, 3), kBom) << file;
                EXPECT_FALSE(exists(file + ".backup.bak")) << file;
            }
        }
    }
}
