/*
 * Checks the text sink against real files in a temporary directory: first the exact bytes it
 * leaves behind, then the kinds of target it must refuse to open. The refusal test also reads the
 * old files again, since an error that came after truncation would still have lost them.
 */
#include "fsys/text_sink.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "fsys/io_error.h"
#include "support/temp_dir.h"

using namespace sorvane::testing;
using sorvane::fsys::IoError;
using sorvane::fsys::TextSink;

TEST(TextSink, WritesBytesUnchangedAndEndsLinesWithCrLf)
{
    TempDir dir;
    const std::string name = dir / "log";
    // Longer than nothing but the first lines, so any old bytes left in place would show in the
    // comparison.
    writeFile(name, "an older and longer report");
    auto services = sorvane::fsys::makeFileServices();
    TextSink sink;
    sink.open(*services, *services->openNamedFolder(dir.path()).folder, "log");
    sink.write("\xCD\xE0\n");
    // The explicit length keeps the NUL and the "b" after it.
    sink.writeLine(std::string("a\0b", 3));
    sink.writeLine(std::string(10000, 'x')); // more than the buffer holds
    sink.close();
    EXPECT_EQ(readFile(name), std::string("\xCD\xE0\na\0b\r\n", 8) + std::string(10000, 'x') + "\r\n");
}

TEST(TextSink, RefusesWhatItMustNotWriteThrough)
{
    TempDir dir;
    writeFile(dir / "target", "keep");
    ASSERT_EQ(::symlink("target", (dir / "link").c_str()), 0);
    writeFile(dir / "readonly", "keep");
    ::chmod((dir / "readonly").c_str(), 0444);
    makeDirs(dir / "directory");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
    writeFile(dir / "shared", "keep");
    // Writing to "shared" would also change "other-name", as both are one file.
    ASSERT_EQ(::link((dir / "shared").c_str(), (dir / "other-name").c_str()), 0);

    auto services = sorvane::fsys::makeFileServices();
    const auto folder = services->openNamedFolder(dir.path()).folder;
    for (const char* name : {"link", "readonly", "directory", "fifo", "missing/log", "shared"}) {
        TextSink sink;
        EXPECT_THROW(sink.open(*services, *folder, name), IoError) << name;
        EXPECT_FALSE(sink.isOpen()) << name;
    }
    EXPECT_EQ(readFile(dir / "target"), "keep");
    EXPECT_EQ(readFile(dir / "readonly"), "keep");
    EXPECT_EQ(readFile(dir / "shared"), "keep");
}
