// The compact lists a run keeps for a big tree: the folders it has walked and
// the files it found. They pack what they hold; these tests check that what
// comes back is exactly what went in.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fileops/file_list.h"
#include "fileops/folder_id_set.h"

namespace {

using sorvane::fileops::FileList;
using sorvane::fileops::FolderIdSet;
using sorvane::fileops::KnownHead;
using sorvane::fileops::OtherMark;
using sorvane::fsys::FileId;
using sorvane::fsys::Head;

TEST(FolderIdSet, TellsEachIdentityNewOnlyOnce)
{
    struct Case {
        FileId id;
        bool isNew;
    };
    const Case cases[] = {
        {{1, 2}, true},
        {{1, 2}, false}, // the same folder again
        {{2, 2}, true},  // the same inode on another device
        {{1, 0}, true},
        {{1, 0}, false}, // inode 0 is an identity like any other
        {{2, 0}, true},
        {{0, 0}, true},
        {{0, 0}, false},
        {{1, ~std::uint64_t{0}}, true},
        {{1, ~std::uint64_t{0}}, false},
    };
    FolderIdSet set;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id.device) + ":" + std::to_string(c.id.inode));
        EXPECT_EQ(set.insert(c.id), c.isNew);
        EXPECT_TRUE(set.contains(c.id));
    }
    EXPECT_EQ(set.size(), 6u);
    EXPECT_FALSE(set.contains(FileId{3, 2}));
}

TEST(FolderIdSet, KeepsEveryIdentityAsItGrows)
{
    // Inodes in runs and far apart, as file systems hand them out, over two
    // devices: far more than the table starts with.
    FolderIdSet set;
    std::vector<FileId> ids;
    for (std::uint64_t i = 1; i <= 50000; ++i) {
        ids.push_back(FileId{7, i});
        ids.push_back(FileId{9, i << 20});
    }
    for (const FileId& id : ids)
        ASSERT_TRUE(set.insert(id));
    for (const FileId& id : ids) {
        ASSERT_FALSE(set.insert(id));
        ASSERT_TRUE(set.contains(id));
    }
    EXPECT_EQ(set.size(), ids.size());
    EXPECT_FALSE(set.contains(FileId{7, 50001}));
    EXPECT_FALSE(set.contains(FileId{9, 3}));
}

class NamedFolder : public sorvane::fsys::Folder {
public:
    explicit NamedFolder(std::string name) : Folder(nullptr, std::move(name), FileId{}) {}
};

// The heads a file may be added with: unknown, each mark head (an
// unreadable one with errors on both sides of one byte of their encoding),
// and each mark the check mode tells apart.
std::vector<KnownHead> headCases()
{
    std::vector<KnownHead> heads(1);
    for (const Head head : {Head::noFile, Head::differs, Head::matches, Head::unreadable}) {
        KnownHead known;
        known.known = true;
        known.head = head;
        heads.push_back(known);
    }
    for (const int error : {EACCES, 200, 70000}) {
        KnownHead known;
        known.known = true;
        known.head = Head::unreadable;
        known.readError = error;
        heads.push_back(known);
        KnownHead marks;
        marks.known = true;
        marks.readError = error;
        heads.push_back(marks);
    }
    for (const OtherMark other :
         {OtherMark::none, OtherMark::utf16le, OtherMark::utf16be, OtherMark::utf32le, OtherMark::utf32be}) {
        KnownHead marks;
        marks.known = true;
        marks.marks.other = other;
        heads.push_back(marks);
    }
    // The UTF-8 mark, which no other goes with, with what stops its change.
    for (const bool tooLarge : {false, true}) {
        for (const bool readOnly : {false, true}) {
            KnownHead marks;
            marks.known = true;
            marks.marks.utf8 = true;
            marks.marks.tooLarge = tooLarge;
            marks.marks.readOnly = readOnly;
            heads.push_back(marks);
        }
    }
    return heads;
}

void expectSameHead(const KnownHead& got, const KnownHead& added)
{
    EXPECT_EQ(got.known, added.known);
    if (!added.known)
        return;
    EXPECT_EQ(got.head, added.head);
    EXPECT_EQ(got.readError, added.readError);
    EXPECT_EQ(got.marks.utf8, added.marks.utf8);
    EXPECT_EQ(got.marks.other, added.marks.other);
    EXPECT_EQ(got.marks.tooLarge, added.marks.tooLarge);
    EXPECT_EQ(got.marks.readOnly, added.marks.readOnly);
}

TEST(FileList, GivesBackEveryNameFolderAndHeadSortedByFolderInTheOrderOfAdding)
{
    // Folder indices and name sizes on both sides of one byte of their
    // encoding, empty and 255-byte names, and enough of them to fill several
    // blocks, each with a head, added in the orders a list meets: the folders
    // mixed; each folder's files together as a walk adds them, the folders
    // out of order (runs that go on past the end of a block among them);
    // already in order; and mixed with some files removed before the sort.
    constexpr std::size_t kFolders = 300;
    constexpr std::size_t kRounds = 40;
    struct Case {
        const char* name;
        std::size_t (*folderOf)(std::size_t round, std::size_t k);
        std::size_t removedEvery; // 0: none
    };
    const Case cases[] = {
        {"mixed", [](std::size_t round, std::size_t k) { return (k * 7 + round) % kFolders; }, 0},
        {"walked", [](std::size_t round, std::size_t) { return (round * 7 * kFolders / kRounds) % kFolders; },
         0},
        {"in order", [](std::size_t round, std::size_t) { return round; }, 0},
        {"mixed, some removed", [](std::size_t round, std::size_t k) { return (k * 7 + round) % kFolders; },
         5},
    };
    const std::vector<KnownHead> heads = headCases();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileList list;
        for (std::size_t f = 0; f < kFolders; ++f)
            list.addFolder(std::make_shared<NamedFolder>("d" + std::to_string(f)));
        std::vector<std::vector<std::string>> expected(kFolders);
        std::vector<std::vector<std::size_t>> expectedHeads(kFolders);
        std::vector<std::size_t> removed;
        std::size_t added = 0;
        for (std::size_t round = 0; round < kRounds; ++round) {
            for (std::size_t k = 0; k < kFolders; ++k) {
                const std::size_t folder = c.folderOf(round, k);
                const std::size_t size = (k * 31 + round * 13) % 256;
                std::string name(size, static_cast<char>('a' + (k + round) % 26));
                if (!name.empty())
                    name[0] = static_cast<char>('\x80' + round); // any byte but '/'
                list.add(folder, name, heads[added % heads.size()]);
                if (c.removedEvery != 0 && added % c.removedEvery == 0) {
                    removed.push_back(added);
                } else {
                    expected[folder].push_back(name);
                    expectedHeads[folder].push_back(added % heads.size());
                }
                ++added;
            }
        }
        list.remove(removed);
        list.sortByFolder();
        ASSERT_EQ(list.size(), added - removed.size());
        std::size_t i = 0;
        for (std::size_t f = 0; f < kFolders; ++f) {
            for (std::size_t k = 0; k < expected[f].size(); ++k) {
                const sorvane::fsys::FileRef file = list[i];
                ASSERT_EQ(file.folder, list.folders()[f]) << i;
                ASSERT_EQ(file.name, expected[f][k]) << i;
                ASSERT_EQ(list.path(i), file.path);
                SCOPED_TRACE(i);
                expectSameHead(list.knownHead(i), heads[expectedHeads[f][k]]);
                ++i;
            }
        }
    }
}

} // namespace
