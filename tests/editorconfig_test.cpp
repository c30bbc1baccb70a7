// The .editorconfig settings behind --editorconfig, read by Sorvane itself,
// against the EditorConfig library (linked into this test only): both must
// give every file the same charset. Then the bounds a tree made to hurt the
// run meets: one settings file under many names, too many settings kept.

#include <gtest/gtest.h>

#include <strings.h>
#include <unistd.h>

#include <editorconfig/editorconfig.h>

#include "base/editorconfig.h"
#include "fsys/charset_settings.h"
#include "fsys/io_error.h"
#include "support/command.h"
#include "support/temp_dir.h"

using namespace sorvane;
using namespace sorvane::testing;

#ifdef SORVANE_SANITIZE_BUILD
// The reference library leaks what it allocated for some of the files it
// reads (its own allocations, freed by no call of its interface): the leak
// checker passes over those, and still reports every leak of ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libeditorconfig.so\n";
}
#endif

namespace {

using Files = std::vector<std::pair<std::string, std::string>>; // path below the tree, bytes

// What the EditorConfig library says of `path`: whether its charset is
// utf-8-bom.
bool libraryWantsMark(const std::string& path)
{
    editorconfig_handle handle = editorconfig_handle_init();
    bool wants = false;
    if (editorconfig_parse(path.c_str(), handle) == 0) {
        const int count = editorconfig_handle_get_name_value_count(handle);
        for (int i = 0; i < count; ++i) {
            const char* name = nullptr;
            const char* value = nullptr;
            editorconfig_handle_get_name_value(handle, i, &name, &value);
            if (::strcasecmp(name, "charset") == 0)
                wants = ::strcasecmp(value, "utf-8-bom") == 0;
        }
    }
    editorconfig_handle_destroy(handle);
    return wants;
}

// A tree below a folder whose settings say "root = true" (so that nothing
// above the test's folder counts), with `files` in it.
class Tree {
public:
    explicit Tree(const Files& files)
    {
        writeFile(dir_ / ".editorconfig", "root = true\n");
        for (const auto& [path, bytes] : files)
            writeFile(root() + "/" + path, bytes);
    }
    std::string root() const { return dir_ / "t"; }

    // What Sorvane says of `path` (below the tree), asked two ways: as a
    // file the user named, and as a file the walk reached from the tree.
    std::pair<bool, bool> wantsMark(const std::string& path)
    {
        const std::string full = root() + "/" + path;
        if (!exists(full))
            writeFile(full, "");
        const bool named = settings_->wantsMark(services_->openNamedFile(full));
        fsys::FileRef walked;
        walked.folder = services_->openNamedFolder(root()).folder;
        std::string rest = path;
        for (std::string::size_type slash; (slash = rest.find('/')) != std::string::npos;) {
            walked.folder = services_->openSubfolder(walked.folder, rest.substr(0, slash)).folder;
            rest.erase(0, slash + 1);
        }
        walked.name = rest;
        return {named, walked.folder && settings_->wantsMark(walked)};
    }

private:
    TempDir dir_;
    std::unique_ptr<fsys::FileServices> services_ = fsys::makeFileServices();
    std::unique_ptr<fsys::CharsetSettings> settings_ = fsys::makeCharsetSettings(*services_);
};

void expectSameAsLibrary(const Files& files, const std::vector<std::string>& paths)
{
    Tree tree(files);
    for (const std::string& path : paths) {
        const bool expected = libraryWantsMark(tree.root() + "/" + path);
        const auto [named, walked] = tree.wantsMark(path);
        EXPECT_EQ(named, expected) << "named " << path;
        EXPECT_EQ(walked, expected) << "walked " << path;
    }
}

} // namespace

// One section "[glob]" asking for the mark, and paths that it may match.
TEST(EditorConfigGlob, MatchesAsTheLibraryDoes)
{
    const struct Case {
        const char* glob;
        std::vector<std::string> paths;
    } cases[] = {
        {"*", {"a.php", "sub/a.php", ".hidden"}},
        {"*.php", {"a.php", "a.PHP", "sub/deep/a.php", "a.php.bak", "php"}},
        {"a.php", {"a.php", "sub/a.php", "xa.php"}},
        {"a?c", {"abc", "a/c", "ac", "abbc"}},
        {"**.php", {"a.php", "sub/deep/a.php"}},
        {"sub/a?c", {"sub/abc", "sub/a/c"}},
        {"sub/*", {"sub/x", "sub/a/b"}},
        {"**a*c", {"xa/bc", "xabc"}},
        {"sub/*.php", {"sub/a.php", "sub/deep/a.php", "x/sub/a.php", "a.php"}},
        {"/sub/*.php", {"sub/a.php", "x/sub/a.php"}},
        {"sub/**", {"sub/a", "sub/deep/a", "sub"}},
        {"sub/**/a.php", {"sub/a.php", "sub/x/a.php", "sub/x/y/a.php", "suba.php"}},
        {"**/a.php", {"a.php", "sub/a.php"}},
        {"*/a.php", {"sub/a.php", "a.php", "x/y/a.php"}},
        {"[abc].php", {"a.php", "c.php", "d.php", "ab.php"}},
        {"[a-c]x", {"bx", "-x", "dx"}},
        {"[!a-c]x", {"dx", "bx"}},
        {"a[!x]b", {"a/b", "ayb", "axb"}},
        {"[a-]x", {"-x", "ax"}},
        {"[-a]x", {"-x"}},
        {"[\\]]x", {"]x"}},
        {"[]a]x", {"]x", "ax", "bx"}},
        {"[!]a]x", {"bx", "ax"}},
        {"[a\\-c]x", {"bx", "-x"}},
        {"[a/]b", {"[a/]b", "ab"}},
        {"x[a", {"x[a", "xa"}},
        {"{a,b}.php", {"a.php", "b.php", "c.php", "sub/b.php"}},
        {"{a,{b,c}}.php", {"c.php", "d.php"}},
        {"{,a}x", {"x", "ax"}},
        {"{a}.php", {"{a}.php", "a.php"}},
        {"{}.php", {"{}.php", ".php"}},
        {"{a,b", {"{a,b", "a"}},
        {"}{", {"}{"}},
        {"{a,b}}{", {"a}{", "{a,b}}{"}},
        {"{a{b}c,d}", {"{ab}c", "{ad", "a{b}c", "d"}},
        {"{a}{b}{c,d}", {"{a}{b}c", "{a}{b}d", "abc"}},
        {"{a}{1..3}x{b,c}", {"{a}2xb", "{a}4xc", "a2xb"}},
        {"{a\\,b}", {"a,b", "{a,b}"}},
        {"\\{a,b}", {"{a,b}", "a"}},
        {"\\*", {"*", "a"}},
        {"a\\", {"a\\"}},
        {"a,b", {"a,b"}},
        {"file{1..3}", {"file1", "file3", "file4", "file0", "file01", "file+2", "file-1"}},
        {"f{-3..-1}", {"f-2", "f-3", "f0", "f-0"}},
        {"f{-1..1}", {"f-0", "f0", "f1"}},
        {"f{3..1}", {"f2"}},
        {"f{+1..+3}", {"f2"}},
        {"f{1..3", {"f{1..3", "f1"}},
        {"v{1..3}.{4..6}", {"v1.4", "v3.6", "v1.7", "v12.4"}},
        {"{sub,lib}/**.php", {"sub/a.php", "lib/x/a.php", "src/a.php"}},
        {"{a,b/c}", {"b/c", "a", "x/b/c"}},
        {"a b.php", {"a b.php"}},
        {"a;b", {"a;b"}},
        {"ä*.php", {"äx.php", "ax.php"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("[") + c.glob + "]");
        expectSameAsLibrary({{".editorconfig", std::string("[") + c.glob + "]\ncharset = utf-8-bom\n"}},
                            c.paths);
    }
}

// Whole settings files, and settings in several folders.
TEST(EditorConfigFile, ReadsAsTheLibraryDoes)
{
    const std::vector<std::string> paths = {"a.php",     "b.php",     "a.txt",
                                            "sub/a.php", "sub/b.php", "sub/deep/a.php"};
    const std::string bom = "[*]\ncharset = utf-8-bom\n";
    const struct Case {
        const char* what;
        Files files;
    } cases[] = {
        {"keys and values in any case",
         {{".editorconfig", "[*.PHP]\ncharset=x\n[*.php]\nCharSet = UTF-8-BOM\n"}}},
        {"a later section overrides", {{".editorconfig", bom + "[b.php]\ncharset = utf-8\n"}}},
        {"a later key overrides", {{".editorconfig", "[*]\ncharset = utf-8-bom\ncharset = latin1\n"}}},
        {"unset", {{".editorconfig", bom + "[a.*]\ncharset = unset\n"}}},
        {"key : value", {{".editorconfig", "[*]\ncharset : utf-8-bom\n"}}},
        {"comments",
         {{".editorconfig", "# c\n; c\n[*] ; c\ncharset = utf-8-bom ; c\n[b.php] # c\ncharset = x #c\n"}}},
        {"no blank before # or ;: part of the value", {{".editorconfig", "[*]\ncharset = utf-8-bom#c\n"}}},
        {"CR LF lines, blanks around", {{".editorconfig", "  [*.php]  \r\n\t charset =\tutf-8-bom \r\n"}}},
        {"a mark at the start", {{".editorconfig", "\xEF\xBB\xBF[*]\ncharset = utf-8-bom\n"}}},
        {"text after the last ]", {{".editorconfig", "[*]x\ncharset = utf-8-bom\n"}}},
        {"an empty value", {{".editorconfig", bom + "[b.php]\ncharset =\n"}}},
        {"a NUL ends the line", {{".editorconfig", std::string("[*]\ncharset = utf-8") + '\0' + "-bom\n"}}},
        {"quotes are part of the value", {{".editorconfig", "[*]\ncharset = \"utf-8-bom\"\n"}}},
        {"charset in the preamble", {{".editorconfig", "charset = utf-8-bom\n"}}},
        {"a section []", {{".editorconfig", "[]\ncharset = utf-8-bom\n"}}},
        {"root = true in a section is a key",
         {{".editorconfig", bom}, {"sub/.editorconfig", "[*]\nroot = true\n"}}},
        {"root = true in the preamble", {{".editorconfig", bom}, {"sub/.editorconfig", "ROOT = True\n"}}},
        {"root = true after [] clears the sections before",
         {{".editorconfig", bom}, {"sub/.editorconfig", "[a.php]\ncharset=utf-8-bom\n[]\nroot = true\n"}}},
        {"a syntax error: a line without =", {{".editorconfig", bom + "oops\n"}}},
        {"a syntax error: a section without ]", {{".editorconfig", bom + "[*.php\n"}}},
        {"a syntax error: ] after a comment", {{".editorconfig", "[a #b]\n" + bom}}},
        {"a syntax error deeper", {{".editorconfig", bom}, {"sub/.editorconfig", "[*\n"}}},
        {"a syntax error above", {{".editorconfig", "[*\n"}, {"sub/.editorconfig", bom}}},
        {"a deeper file overrides",
         {{".editorconfig", bom}, {"sub/.editorconfig", "[a.php]\ncharset = utf-8\n"}}},
        {"a deeper file asks for it",
         {{".editorconfig", "[*]\ncharset = utf-8\n"},
          {"sub/deep/.editorconfig", "[*.php]\ncharset = utf-8-bom\n"}}},
        {"a path anchored at its own folder", {{"sub/.editorconfig", "[deep/*.php]\ncharset = utf-8-bom\n"}}},
        {"a value over 4,096 bytes is passed over",
         {{".editorconfig", bom + "[b.php]\ncharset = " + std::string(4097, 'v') + "\n"}}},
        {"a line over 4,999 bytes goes on as the next",
         {{".editorconfig", bom + "[b.php]\ncharset = utf-8" + std::string(4990, ' ') + "x\n"}}},
        {"a line of 4,999 bytes",
         {{".editorconfig", "[*]\ncharset = utf-8-bom" + std::string(4999 - 19, ' ') + "\n"}}},
        {"a section name of 4,096 bytes",
         {{".editorconfig", "[{" + std::string(4088, 'a') + ",a}.php]\ncharset = utf-8-bom\n"}}},
        {"a section name over 4,096 bytes matches nothing",
         {{".editorconfig", "[{" + std::string(4089, 'a') + ",a}.php]\ncharset = utf-8-bom\n"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectSameAsLibrary(c.files, paths);
    }
}

// The library reads the settings files above one that says "root = true"
// too, and a syntax error there takes every setting away; Sorvane stops at
// "root = true", as EditorConfig describes it.
TEST(EditorConfigFile, NothingAboveRootCounts)
{
    Tree tree({{".editorconfig", "[*\n"}, {"sub/.editorconfig", "root = true\n[*]\ncharset = utf-8-bom\n"}});
    EXPECT_EQ(tree.wantsMark("sub/a.php"), std::make_pair(true, true));
    EXPECT_EQ(tree.wantsMark("a.php"), std::make_pair(false, false));
}

// One settings file of nearly 64 KiB of charset sections, hard-linked into
// 100 folders, is parsed and kept once; 100 copies of it pass the bound on
// what a run keeps, and the run is told which file did.
TEST(EditorConfigBounds, OneFileUnderManyNamesIsKeptOnce)
{
    std::string big;
    for (int i = 0; big.size() < fsys::kMostSettingsBytes - 64; ++i)
        big += "[{a,b,c}" + std::to_string(i) + "*.php]\ncharset = utf-8-bom\n";
    big += "[z.php]\ncharset = utf-8-bom\n";
    ASSERT_GT(base::parseCharsetRules(big).bytes() * 100, fsys::kMostKeptSettingsBytes);

    for (const bool linked : {true, false}) {
        SCOPED_TRACE(linked ? "hard links" : "copies");
        TempDir dir;
        writeFile(dir / ".editorconfig", "root = true\n");
        writeFile(dir / "settings", big);
        for (int i = 0; i < 100; ++i) {
            const std::string folder = dir / ("d" + std::to_string(i));
            makeDirs(folder);
            if (linked)
                ASSERT_EQ(::link((dir / "settings").c_str(), (folder + "/.editorconfig").c_str()), 0);
            else
                writeFile(folder + "/.editorconfig", big);
        }
        const auto services = fsys::makeFileServices();
        const auto settings = fsys::makeCharsetSettings(*services);
        try {
            for (int i = 0; i < 100; ++i)
                EXPECT_TRUE(
                    settings->wantsMark(services->openNamedFile(dir / ("d" + std::to_string(i) + "/z.php"))));
            EXPECT_TRUE(linked) << "the copies were all kept";
        } catch (const fsys::IoError& error) {
            EXPECT_FALSE(linked) << error.what();
            EXPECT_EQ(error.code(), fsys::kErrorTooLarge);
            EXPECT_NE(error.path().find("/.editorconfig"), std::string::npos) << error.path();
        }
    }
}

// The attack that filled root's /tmp: one 64 KiB settings file hard-linked
// into 2,000 folders. Nothing is written in $TMPDIR, and the settings still
// count.
TEST(EditorConfigBounds, ManyLinksWriteNothingInTmpdir)
{
    TempDir dir;
    TempDir tmp;
    std::string settings = "root = true\n[keep.php]\ncharset = utf-8-bom\n";
    settings += std::string(fsys::kMostSettingsBytes - settings.size() - 16, '#') + "\n";
    writeFile(dir / "settings", settings);
    for (int i = 0; i < 2000; ++i) {
        const std::string folder = dir / ("site/d" + std::to_string(i));
        makeDirs(folder);
        ASSERT_EQ(::link((dir / "settings").c_str(), (folder + "/.editorconfig").c_str()), 0);
        writeFile(folder + "/keep.php", kBom + "k");
        writeFile(folder + "/drop.php", kBom + "d");
    }
    const CommandResult result = runCommand(
        {"env", "TMPDIR=" + tmp.path(), cliPath(), "--editorconfig", "--no-backup", "-q", dir / "site"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(listDir(tmp.path()), std::vector<std::string>());
    EXPECT_EQ(readFile(dir / "site/d0/keep.php"), kBom + "k");
    EXPECT_EQ(readFile(dir / "site/d1999/keep.php"), kBom + "k");
    EXPECT_EQ(readFile(dir / "site/d1999/drop.php"), "d");
}
