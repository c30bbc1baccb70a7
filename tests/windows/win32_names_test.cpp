// File names on Windows: the UTF-8 held inside and the UTF-16 of the system
// must convert without loss, and every name the system can hold must be
// reachable, also outside the Windows-1251 code page and beyond 260 characters.

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>

#include "fileops/remove_bom.h"
#include "fileops/walk.h"
#include "support/tree_access.h"
#include "fsys/win32/path.h"
#include "win32_fixture.h"

using namespace sorvane::testing;
using sorvane::base::narrow;
using sorvane::base::widen;
using sorvane::fsys::win32::toWidePath;

TEST(WinNames, ConvertWithoutLoss)
{
    const std::wstring names[] = {
        L"index.php",
        L"\u0444\u0430\u0439\u043b.php",           // Cyrillic
        L"\u6587\u4ef6.php",                       // outside Windows-1251
        L"\U0001F600.php",                         // a surrogate pair
        std::wstring(L"a") + L'\xD800' + L"b.php", // an unpaired high surrogate
        std::wstring(L"\xDC00") + L".php",         // an unpaired low surrogate
    };
    for (const std::wstring& name : names)
        EXPECT_EQ(widen(narrow(name)), name) << narrow(name);
    EXPECT_EQ(narrow(L"\u0444\U0001F600"), "\xD1\x84\xF0\x9F\x98\x80");
    EXPECT_EQ(widen("a\xFF"
                    "b"),
              L"a\xFFFD"
              L"b"); // not UTF-8: replaced, never dropped
}

TEST(WinNames, WidePathsReachEveryName)
{
    struct Case {
        std::string name;
        std::wstring path;
    } cases[] = {
        {"C:\\site\\index.php", L"\\\\?\\C:\\site\\index.php"},
        {"C:/site//lib\\.\\a.php", L"\\\\?\\C:\\site\\lib\\a.php"}, // "/" and doubled separators
        {"C:\\site\\old\\..\\a.php", L"\\\\?\\C:\\site\\a.php"},
        {"C:\\..\\a.php", L"\\\\?\\C:\\a.php"},
        {"C:\\site\\", L"\\\\?\\C:\\site"},
        {"C:\\", L"\\\\?\\C:\\"},
        {"C:\\site\\name. ", L"\\\\?\\C:\\site\\name. "},   // kept as it stands
        {"C:\\site\\nul.php", L"\\\\?\\C:\\site\\nul.php"}, // a file, not the device
        {"\\\\server\\share\\dir\\f.php", L"\\\\?\\UNC\\server\\share\\dir\\f.php"},
        {"\\\\?\\C:\\as\\given", L"\\\\?\\C:\\as\\given"},
        {"", L""},
        {std::string("a\0b", 3), L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toWidePath(c.name), c.path) << c.name;

    const std::wstring relative = toWidePath("rel\\a.php");
    EXPECT_EQ(relative.rfind(L"\\\\?\\", 0), 0u);
    EXPECT_EQ(relative.substr(relative.size() - 10), L"\\rel\\a.php");
}

TEST(WinNames, NamesOutsideTheCodePageAreCollectedAndChanged)
{
    WinDir dir;
    std::size_t made = 0;
    for (const wchar_t* name : {L"\u6587\u4ef6.php", L"\U0001F600.php", L"\u0444\u0430\u0439\u043b.PHP"}) {
        writeFile(winJoin(dir.path(), narrow(std::wstring(name))), kBom + "<?php");
        ++made;
    }
    // NTFS holds a name with an unpaired surrogate; Wine on a Unix file system
    // cannot, and refuses to create it.
    const std::string unpaired = winJoin(dir.path(), narrow(std::wstring(L"x") + L'\xD800' + L".php"));
    try {
        writeFile(unpaired, kBom + "<?php");
        ++made;
    } catch (const std::runtime_error&) {
        std::printf("this file system holds no name with an unpaired surrogate\n");
    }

    const sorvane::fileops::PathList files = sorvane::testing::walkPaths(dir.path()).files;
    ASSERT_EQ(files.size(), made);
    for (const std::string& file : files) {
        EXPECT_TRUE(sorvane::testing::removeBomAt(file, true, "bak", [] {})) << file;
        EXPECT_EQ(readFile(file), "<?php");
        EXPECT_EQ(readFile(file + ".backup.bak"), kBom + "<?php");
    }
}

TEST(WinNames, PathsLongerThan260CharactersAreReachable)
{
    WinDir dir;
    std::string deep = dir.path();
    for (int i = 0; i < 8; ++i)
        deep = winJoin(deep, std::string(40, static_cast<char>('a' + i)));
    const std::string file = winJoin(deep, "index.php");
    ASSERT_GT(file.size(), 300u);
    writeFile(file, kBom + "<?php");

    const sorvane::testing::WalkedPaths walked = sorvane::testing::walkPaths(dir.path());
    ASSERT_EQ(walked.dirs.back(), deep);
    ASSERT_EQ(walked.files, (sorvane::fileops::PathList{file}));
    EXPECT_TRUE(sorvane::testing::removeBomAt(file, true, "bak", [] {}));
    EXPECT_EQ(readFile(file), "<?php");
    EXPECT_EQ(readFile(file + ".backup.bak"), kBom + "<?php");
}
