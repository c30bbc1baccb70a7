// Files and directories that change between the walk and their processing,
// injected at the points where the run hands control to its window: when a
// file is found, before each file is processed (progress), and inside the
// file's processing right after its head was read (yieldToWindow). Each case
// states what the user sees (exit status, message) and checks that nothing
// already on disk was lost.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/cli_main.h"
#include "case_name.h"
#include "file_states.h"
#include "run/error_display.h"
#include "text/texts.h"
#include "window/processing_run.h"
#include "support/fake_window.h"
#include "support/temp_dir.h"

namespace sorvane::robustness {
namespace {

namespace fs = std::filesystem;
using sorvane::testing::kBom;
using sorvane::testing::readFile;
using sorvane::testing::TempDir;
using sorvane::testing::writeFile;

// A fake window that knows which file the run works on, so that a test can
// act on that file at a chosen moment.
class UnderfootWindow : public sorvane::testing::FakeWindow {
public:
    std::function<void(const std::string&)> onFound;          // a file was found
    std::function<void(const std::string&)> beforeProcessing; // the next file's path
    std::function<void(const std::string&)> afterHeadRead;    // inside that file's processing

    void fileFound(const std::string& path) override
    {
        found_.push_back(path);
        if (onFound)
            onFound(path);
    }
    void progress(std::size_t done, std::size_t total) override
    {
        processing_ = true;
        next_ = done;
        if (done < total && beforeProcessing)
            beforeProcessing(found_[done]);
    }
    void yieldToWindow() override
    {
        FakeWindow::yieldToWindow();
        if (processing_ && next_ < found_.size() && afterHeadRead)
            afterHeadRead(found_[next_]);
    }

private:
    std::vector<std::string> found_;
    std::size_t next_ = 0;
    bool processing_ = false;
};

struct Outcome {
    int exitStatus;
    std::string message; // what sorvane-cli prints on standard error
};

// The run as sorvane-cli performs it, with its exit status and message.
Outcome runAsCli(UnderfootWindow& window)
{
    try {
        window::searchBtnClick(window);
        return {cli::kDone, std::string()};
    } catch (const run::RunError& error) {
        return {cli::kRunFailed, text::errorDisplayText(error.what())};
    }
}

std::string finalLine(std::uint32_t changed)
{
    return "Поиск завершен. Найдено и поправленно " + std::to_string(changed) + " файлов";
}

enum class Moment { BeforeProcessing, AfterHeadRead };

struct UnderfootCase {
    const char* what;
    Moment moment;
    std::function<void(const std::string&)> change;
    int exitStatus;
    std::string expectedB; // the bytes of b.php afterwards; empty: not a regular file
    bool bCounted;         // b.php counts as changed
};

const std::string kB = kBom + "<?php echo 'b';\n";
const std::string kPlain = "<?php echo 'plain';\n";
const std::string kOtherMarked = kBom + "<?php echo 'other';\n";

void replaceWith(const std::string& path, const std::string& content)
{
    writeFile(path + ".new", content);
    fs::rename(path + ".new", path);
}

void PrintTo(const UnderfootCase& c, std::ostream* os)
{
    *os << c.what;
}

class ChangesUnderfoot : public ::testing::TestWithParam<UnderfootCase> {};

TEST_P(ChangesUnderfoot, TheRunCarriesOnAndLosesNothing)
{
    const UnderfootCase& c = GetParam();
    TempDir tmp;
    const std::string dir = tmp / "site";
    const OriginalFiles others{{"a.php", kBom + "<?php echo 'a';\n"}, {"c.php", kBom + "<?php echo 'c';\n"}};
    for (const auto& [name, content] : others)
        writeFile(dir + "/" + name, content);
    writeFile(dir + "/b.php", kB);

    UnderfootWindow window;
    window.dirName = dir;
    bool done = false;
    auto once = [&](const std::string& path) {
        if (!done && path == dir + "/b.php") {
            done = true;
            c.change(path);
        }
    };
    (c.moment == Moment::BeforeProcessing ? window.beforeProcessing : window.afterHeadRead) = once;

    const Outcome outcome = runAsCli(window);
    ASSERT_TRUE(done);
    EXPECT_EQ(outcome.exitStatus, c.exitStatus) << outcome.message;
    if (c.exitStatus == cli::kRunFailed)
        EXPECT_EQ(outcome.message, "Ошибка при обработке каталога: " + dir + ".");
    else
        EXPECT_EQ(window.status, finalLine(c.bCounted ? 3 : 2));

    EXPECT_EQ(checkOriginals(dir, others), std::vector<std::string>());
    EXPECT_EQ(checkBackups(dir, others, "bak"), std::vector<std::string>());
    std::string b;
    if (c.expectedB.empty())
        EXPECT_FALSE(readIfFile(dir + "/b.php", b));
    else
        EXPECT_TRUE(readIfFile(dir + "/b.php", b) && b == c.expectedB)
            << "b.php holds " << b.size() << " bytes";
    EXPECT_EQ(temporaryFiles(dir), std::vector<std::string>());
}

const auto kDelete = [](const std::string& path) { fs::remove(path); };
const auto kToDirectory = [](const std::string& path) {
    fs::remove(path);
    fs::create_directory(path);
};
const auto kToFifo = [](const std::string& path) {
    fs::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
};

INSTANTIATE_TEST_SUITE_P(
    Cases, ChangesUnderfoot,
    ::testing::Values(
        // Gone before its turn: it is simply not there any more.
        UnderfootCase{"deleted before", Moment::BeforeProcessing, kDelete, cli::kDone, "", false},
        // Gone after its head was read: as if it had gone a moment earlier.
        UnderfootCase{"deleted during", Moment::AfterHeadRead, kDelete, cli::kDone, "", false},
        UnderfootCase{"replaced by an unmarked file before", Moment::BeforeProcessing,
                      [](const std::string& p) { replaceWith(p, kPlain); }, cli::kDone, kPlain, false},
        // The rewrite looks at the head again and leaves the new file alone.
        UnderfootCase{"replaced by an unmarked file during", Moment::AfterHeadRead,
                      [](const std::string& p) { replaceWith(p, kPlain); }, cli::kDone, kPlain, false},
        UnderfootCase{"replaced by a marked file during", Moment::AfterHeadRead,
                      [](const std::string& p) { replaceWith(p, kOtherMarked); }, cli::kDone,
                      kOtherMarked.substr(3), true},
        // Cut to the first two bytes of the mark: no longer marked.
        UnderfootCase{"truncated during", Moment::AfterHeadRead,
                      [](const std::string& p) { fs::resize_file(p, 2); }, cli::kDone, kBom.substr(0, 2),
                      false},
        // Grown after the head was read: the new bytes are kept too.
        UnderfootCase{"appended to during", Moment::AfterHeadRead,
                      [](const std::string& p) { writeFile(p, kB + "tail"); }, cli::kDone,
                      kB.substr(3) + "tail", true},
        UnderfootCase{"replaced by a directory during", Moment::AfterHeadRead, kToDirectory, cli::kDone, "",
                      false},
        // Never opened for reading in a way that waits for a writer.
        UnderfootCase{"replaced by a FIFO during", Moment::AfterHeadRead, kToFifo, cli::kDone, "", false}),
    NameFromWhat());

// A directory that vanishes after the walk listed it, or while the walk is
// under way, contributes no files and raises no error.
class VanishingDirectory : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeFile(dir_ + "/a.php", kBom + "a");
        writeFile(dir_ + "/sub/b.php", kBom + "b");
        writeFile(dir_ + "/sub/deeper/c.php", kBom + "c");
        window_.dirName = dir_;
    }

    void expectFoundAndOnlyAChanged(const std::string& foundText)
    {
        const Outcome outcome = runAsCli(window_);
        EXPECT_EQ(outcome.exitStatus, cli::kDone) << outcome.message;
        EXPECT_EQ(window_.eventsOf("status:").at(1), foundText);
        EXPECT_EQ(window_.status, finalLine(1));
        EXPECT_EQ(readFile(dir_ + "/a.php"), "a");
    }

    TempDir tmp_;
    std::string dir_ = tmp_ / "site";
    UnderfootWindow window_;
};

TEST_F(VanishingDirectory, AfterTheWalkItsFilesAreCountedButNothingIsChanged)
{
    window_.onFound = [this](const std::string& path) {
        if (path == dir_ + "/a.php")
            fs::remove_all(dir_ + "/sub"); // read by the walk, gone before its files are processed
    };
    expectFoundAndOnlyAChanged("Найдено 3 файла в 3 каталогах");
}

TEST_F(VanishingDirectory, DuringTheWalkItIsPassedOver)
{
    window_.onYield = [this](sorvane::testing::FakeWindow& w) {
        if (w.yields == 2) // the walk enters "sub"
            fs::remove_all(dir_ + "/sub");
    };
    expectFoundAndOnlyAChanged("Найден 1 файл в 2 каталогах");
}

// A folder the run no longer holds open is swapped after the walk, before
// its files are processed: with one folder descriptor kept, it has to be
// opened again, and what stands under its name then is not the folder the
// walk found. Nothing in either is touched, nothing outside the tree either;
// the rest of the tree is processed.
TEST(SwappedFolder, IsNeverEnteredWhenOpenedAgain)
{
    struct Case {
        const char* what;
        bool throughLink; // the tree reaches the folder through a link of its own
        bool swapForLink; // swapped for a link to a folder outside the tree
    } cases[] = {
        {"swapped for another folder", false, false},
        {"swapped for a link outside", false, true},
        {"reached through a link, its target swapped", true, false},
    };
    ::setenv("SORVANE_FOLDER_CACHE", "1", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        const std::string site = tmp / "site";
        const std::string outside = tmp / "outside";
        // Walked in this order: site, sub, zz, sub/deeper; with one
        // descriptor kept, zz holds it when the walk ends.
        writeFile(site + "/a.php", kBom + "a");
        writeFile(site + "/zz/z.php", kBom + "z");
        const std::string real = c.throughLink ? tmp / "real" : site + "/sub";
        const std::vector<std::string> files{"/f.php", "/deeper/f.php"};
        for (const std::string& file : files)
            writeFile(real + file, kBom + "walked");
        if (c.throughLink) {
            ASSERT_EQ(::symlink(real.c_str(), (site + "/sub").c_str()), 0);
        }
        for (const std::string& file : files)
            writeFile(outside + file, kBom + "outside");
        const std::string decoy = tmp / "decoy";
        if (c.swapForLink) {
            ASSERT_EQ(::symlink(outside.c_str(), decoy.c_str()), 0);
        }

        UnderfootWindow window;
        window.services = fsys::makeFileServices();
        window.dirName = site;
        bool swapped = false;
        window.onFound = [&](const std::string&) {
            if (swapped)
                return;
            swapped = true;
            const std::string other = c.swapForLink ? decoy : outside;
            ASSERT_EQ(::renameat2(AT_FDCWD, real.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE), 0);
        };
        const Outcome outcome = runAsCli(window);
        EXPECT_EQ(outcome.exitStatus, cli::kDone) << outcome.message;
        EXPECT_EQ(window.status, finalLine(2));
        EXPECT_EQ(readFile(site + "/a.php"), "a");
        EXPECT_EQ(readFile(site + "/zz/z.php"), "z");
        // The walked files now stand where the other folder stood, and the
        // other folder's where the walked ones stood: all keep their mark.
        for (const std::string& folder : {real, c.swapForLink ? decoy : outside}) {
            for (const std::string& name : files) {
                const std::string file = folder + name;
                EXPECT_EQ(readFile(file).substr(0, 3), kBom) << file;
                EXPECT_FALSE(fs::exists(file + ".backup.bak")) << file;
            }
        }
    }
    ::unsetenv("SORVANE_FOLDER_CACHE");
}

} // namespace
} // namespace sorvane::robustness
