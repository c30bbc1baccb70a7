// The heads of a file list read ahead of the run: each file comes back with
// the head the list knew, or else with the head read now, and only the
// unknown ones are read.

#include "fileops/heads_ahead.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <mutex>
#include <set>
#include <string>

#include "base/separator.h"
#include "fileops/read_ahead.h"
#include "support/memory_disk.h"

namespace sorvane::fileops {
namespace {

using sorvane::testing::MemoryDisk;

const std::string kBom = "\xEF\xBB\xBF";

// The folder of every file of these tests, and the path of its file `name`,
// with the separator of the system the tests run on.
const std::string kFolder = "d";
std::string inFolder(const std::string& name)
{
    return kFolder + base::kSeparator + name;
}

// An in-memory disk that notes every file whose head is read.
class NotedDisk : public MemoryDisk {
public:
    fsys::HeadSeen headMatches(const fsys::FileRef& file, const std::string& prefix,
                               std::uint64_t sizeLimit) const override
    {
        note(file);
        return MemoryDisk::headMatches(file, prefix, sizeLimit);
    }
    fsys::BytesRead readPrefix(const fsys::FileRef& file, std::size_t count) const override
    {
        note(file);
        return MemoryDisk::readPrefix(file, count);
    }
    std::set<std::string> read() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return read_;
    }

private:
    void note(const fsys::FileRef& file) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        read_.insert(file.path);
    }
    mutable std::mutex mutex_;
    mutable std::set<std::string> read_;
};

// Whether the list knows the head of file `k`: all of the first task's
// files, none of the second's, then every third, so that tasks need no
// reading, all of it, or some.
bool knownAt(std::size_t k)
{
    return k < 32 || (k >= 64 && k % 3 == 0);
}

// Every kind of head with and without read-ahead threads, over files some of
// whose heads the list knows: the list's head (never what the disk says now)
// for those, the head read now for the others, each file with its own name.
TEST(HeadsAhead, GivesEachFileTheHeadTheListKnewOrReadsIt)
{
    constexpr std::size_t kFiles = 150;
    // Every other file begins with the UTF-8 mark, the others with UTF-16
    // LE's; every seventh cannot be read.
    const auto fill = [](MemoryDisk& disk) {
        for (std::size_t k = 0; k < kFiles; ++k) {
            MemoryDisk::File& file = disk.addFile(inFolder("f" + std::to_string(k) + ".php"),
                                                  k % 2 == 0 ? kBom + "x" : "\xFF\xFEx");
            if (k % 7 == 0)
                file.readError = EIO;
        }
    };
    MemoryDisk now; // what the heads are now, read apart
    fill(now);
    // A known head unlike anything the disk gives, so that a head read again
    // shows.
    KnownHead listed;
    listed.known = true;
    listed.head = fsys::Head::unreadable;
    listed.marks.other = OtherMark::utf32be;
    listed.readError = EACCES;

    for (const HeadKind kind : {HeadKind::mark, HeadKind::allMarks, HeadKind::none}) {
        for (const unsigned jobs : {1u, 4u, kJobsChosenByTheRun}) {
            SCOPED_TRACE("kind " + std::to_string(static_cast<int>(kind)) + ", jobs " + std::to_string(jobs));
            NotedDisk disk;
            fill(disk);
            FileList list;
            list.addFolder(disk.openNamedFolder(kFolder).folder);
            std::set<std::string> unknown;
            for (std::size_t k = 0; k < kFiles; ++k) {
                const std::string name = "f" + std::to_string(k) + ".php";
                const bool known = kind != HeadKind::none && knownAt(k);
                list.add(0, name, known ? listed : KnownHead());
                if (!known && kind != HeadKind::none)
                    unknown.insert(inFolder(name));
            }
            {
                HeadsAhead heads(disk, list, jobs, kind);
                for (std::size_t k = 0; k < kFiles; ++k) {
                    SCOPED_TRACE(k);
                    const HeadRead& got = heads.take(k);
                    ASSERT_EQ(got.file.path, inFolder("f" + std::to_string(k) + ".php"));
                    EXPECT_EQ(got.file.name, "f" + std::to_string(k) + ".php");
                    EXPECT_EQ(got.file.folder, list.folders()[0]);
                    const KnownHead expected =
                        kind != HeadKind::none && knownAt(k) ? listed : readHead(now, got.file, kind);
                    EXPECT_EQ(got.known, expected.known);
                    EXPECT_EQ(got.head, expected.head);
                    EXPECT_EQ(got.marks.utf8, expected.marks.utf8);
                    EXPECT_EQ(got.marks.other, expected.marks.other);
                    EXPECT_EQ(got.readError, expected.readError);
                }
            }
            EXPECT_EQ(disk.read(), unknown);
        }
    }
}

// A file whose known head leaves nothing to do (no mark looked for, no read
// error) is never made into a FileRef; every other file comes with its own.
TEST(HeadsAhead, AFileThatLeavesNothingToDoComesWithoutItsRef)
{
    KnownHead plain; // read, without the mark or any other
    plain.known = true;
    plain.head = fsys::Head::differs;
    KnownHead marked = plain;
    marked.head = fsys::Head::matches;
    marked.marks.utf8 = true;
    KnownHead otherMark = plain;
    otherMark.marks.other = OtherMark::utf16le;
    KnownHead failed = plain;
    failed.readError = EIO;
    // An unknown head is read now (the file holds "x": nothing to do), so
    // its file comes with its FileRef all the same.
    const struct {
        KnownHead head;
        bool nothingToStrip;
        bool nothingToCheck;
    } cases[] = {
        {plain, true, true},    {marked, false, false},    {otherMark, true, false},
        {failed, false, false}, {KnownHead(), true, true},
    };
    for (const HeadKind kind : {HeadKind::mark, HeadKind::allMarks, HeadKind::none}) {
        for (const unsigned jobs : {1u, 4u}) {
            SCOPED_TRACE("kind " + std::to_string(static_cast<int>(kind)) + ", jobs " + std::to_string(jobs));
            constexpr std::size_t kFiles = 100;
            MemoryDisk disk;
            for (std::size_t k = 0; k < kFiles; ++k)
                disk.addFile(inFolder("f" + std::to_string(k) + ".php"), "x");
            FileList list;
            list.addFolder(disk.openNamedFolder(kFolder).folder);
            ASSERT_TRUE(list.folders()[0]);
            for (std::size_t k = 0; k < kFiles; ++k)
                list.add(0, "f" + std::to_string(k) + ".php", cases[k % std::size(cases)].head);
            HeadsAhead heads(disk, list, jobs, kind);
            for (std::size_t k = 0; k < kFiles; ++k) {
                SCOPED_TRACE(k);
                const auto& c = cases[k % std::size(cases)];
                const bool nothing = kind == HeadKind::mark       ? c.nothingToStrip
                                     : kind == HeadKind::allMarks ? c.nothingToCheck
                                                                  : false;
                const bool withoutRef = nothing && c.head.known;
                const HeadRead& got = heads.take(k);
                EXPECT_EQ(leavesNothingToDo(got, kind), nothing);
                EXPECT_EQ(got.file.path, withoutRef ? "" : inFolder("f" + std::to_string(k) + ".php"));
                EXPECT_EQ(got.file.folder == nullptr, withoutRef);
            }
        }
    }
}

} // namespace
} // namespace sorvane::fileops
