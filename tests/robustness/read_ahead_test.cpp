// The run with worker threads reading ahead of it: what it reads early must
// never make it block, change a file it should not, or go on after an error.

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "window/processing_run.h"
#include "support/fake_window.h"
#include "support/temp_dir.h"

namespace sorvane::robustness {
namespace {

using sorvane::testing::kBom;
using sorvane::testing::readFile;
using sorvane::testing::TempDir;
using sorvane::testing::writeFile;

// A fake window that records the files found and can act when one is.
class FoundWindow : public sorvane::testing::FakeWindow {
public:
    std::vector<std::string> found;
    std::function<void(const std::string&)> onFound;

    void fileFound(const std::string& path) override
    {
        found.push_back(path);
        if (onFound)
            onFound(path);
    }
};

struct FifoCase {
    unsigned jobs;
    bool markWaiting; // a writer has put the mark into the FIFO
};

class FifoSwappedIn : public ::testing::TestWithParam<FifoCase> {};

TEST_P(FifoSwappedIn, AfterTheWalkItNeverBlocksAndIsNeverChanged)
{
    TempDir tmp;
    const std::string dir = tmp / "site";
    for (const char* name : {"a.php", "b.php", "c.php"})
        writeFile(dir + "/" + name, kBom + name);
    const std::string fifo = dir + "/b.php";
    int writer = -1;
    FoundWindow window;
    window.dirName = dir;
    window.backup = false;
    window.jobCount = GetParam().jobs;
    window.onFound = [&](const std::string& path) {
        if (path != dir + "/c.php")
            return; // the walk is over once the last file is found
        ASSERT_EQ(::unlink(fifo.c_str()), 0);
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
        if (GetParam().markWaiting) {
            writer = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
            ASSERT_GE(writer, 0);
            ASSERT_EQ(::write(writer, kBom.data(), kBom.size()), 3);
        }
    };
    window::searchBtnClick(window);
    if (writer >= 0)
        ::close(writer);

    struct stat st;
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(window.status, "Поиск завершен. Найдено и поправленно 2 файлов");
    EXPECT_EQ(readFile(dir + "/a.php"), "a.php");
    EXPECT_EQ(readFile(dir + "/c.php"), "c.php");
}

INSTANTIATE_TEST_SUITE_P(Cases, FifoSwappedIn,
                         ::testing::Values(FifoCase{1, false}, FifoCase{1, true}, FifoCase{16, false},
                                           FifoCase{16, true}));

TEST(ReadAhead, TheFirstErrorStopsTheRunAndNoLaterFileIsChanged)
{
    TempDir tmp;
    const std::string dir = tmp / "site";
    for (int d = 0; d < 20; ++d) {
        for (int f = 0; f < 30; ++f)
            writeFile(dir + "/d" + std::to_string(d) + "/f" + std::to_string(f) + ".php", kBom + "x");
    }
    // A read-only file is refused: the run fails there.
    const std::string failing = dir + "/d7/f12.php";
    ASSERT_EQ(::chmod(failing.c_str(), 0444), 0);

    FoundWindow window;
    window.dirName = dir;
    window.backup = false;
    window.jobCount = 16;
    EXPECT_THROW(window::searchBtnClick(window), run::RunError);

    ASSERT_EQ(window.found.size(), 600u);
    bool reached = false;
    for (const std::string& path : window.found) {
        reached = reached || path == failing;
        EXPECT_EQ(readFile(path), reached ? kBom + "x" : "x") << path;
    }
    EXPECT_TRUE(reached);
}

} // namespace
} // namespace sorvane::robustness
