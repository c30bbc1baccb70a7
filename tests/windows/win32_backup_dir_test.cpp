// sorvane-cli.exe --backup-dir: backups kept apart from the tree, below a
// folder only the runner may write, reached from its volume's root with
// every folder on the way judged by its owner and DACL. The cases of the
// Linux suite that Windows can make under Wine; the rule on DACLs Wine does
// not keep, and the reparse points it does not make, are tested on their own
// below (WinFolderRights, WinReparseTarget).

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "fsys/win32/folder_rights.h"
#include "fsys/win32/owners.h"
#include "fsys/win32/path.h"
#include "fsys/win32/reparse_target.h"
#include "support/command.h"
#include "win32_fixture.h"

#include <aclapi.h>
#include <sddl.h>

using namespace sorvane::testing;
using namespace sorvane::fsys::win32;

namespace {

using Descriptor = DescriptorFromText;

Sid sidOf(const wchar_t* text)
{
    PSID sid = nullptr;
    Sid bytes;
    if (::ConvertStringSidToSidW(text, &sid)) {
        const auto* first = static_cast<const unsigned char*>(sid);
        bytes.assign(first, first + ::GetLengthSid(sid));
        ::LocalFree(sid);
    }
    return bytes;
}

// Gives the folder `path` the DACL of `text` ("D:P(A;;FA;;;WD)"), nothing inherited.
void setDacl(const std::string& path, const std::wstring& text)
{
    const Descriptor sd(text);
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    ASSERT_TRUE(sd.get() && ::GetSecurityDescriptorDacl(sd.get(), &present, &dacl, &defaulted));
    std::wstring wide = toWidePath(path);
    ASSERT_EQ(::SetNamedSecurityInfoW(wide.data(), SE_FILE_OBJECT,
                                      DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                      nullptr, nullptr, dacl, nullptr),
              static_cast<DWORD>(ERROR_SUCCESS));
}

// Gives `path` to another user. Wine's files are the host's, and Wine tells
// a file of another host user as owned by ANONYMOUS LOGON, but keeps no
// owner set through Windows: under Wine, the host's chown gives it to
// nobody. False where this cannot be done (not under Wine).
bool giveToAnotherUser(const std::string& path)
{
    using UnixName = char*(CDECL*)(LPCWSTR);
    const FARPROC found = ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name");
    if (!found)
        return false;
    char* name = reinterpret_cast<UnixName>(reinterpret_cast<void (*)()>(found))(toWidePath(path).c_str());
    if (!name)
        return false;
    std::wstring command = L"Z:\\usr\\bin\\chown nobody \"" + sorvane::base::widen(name) + L"\"";
    ::HeapFree(::GetProcessHeap(), 0, name);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &process))
        return false;
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    // Wine tells a host program ended before it has: the owner is looked at
    // until it shows.
    for (int look = 0; look < 200; ++look) {
        const UniqueHandle given(::CreateFileW(toWidePath(path).c_str(), READ_CONTROL, FILE_SHARE_READ,
                                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        const Sid owner = Security(given.get()).owner();
        if (!owner.empty() && owner != runnerSid() && owner != runnerDefaultOwner())
            return true;
        ::Sleep(25);
    }
    return false;
}

// site\index.php, site\lib\util.php (marked), site\lib\db.php and the loose
// file a.php (marked); the backup folder bak, made by the runs.
struct WinBackupDir : ::testing::Test {
    WinDir dir;
    std::string site = dir / "site";
    std::string lib = site + "\\lib";
    std::string bak = dir / "bak";
    // Where the backups of dir's files go below bak: dir's path, its volume
    // "C:" as "C".
    std::string place = bak + "\\" + dir.path().substr(0, 1) + dir.path().substr(2);

    void SetUp() override { makeFixture(); }

    void makeFixture()
    {
        writeFile(site + "\\index.php", kBom + "index");
        writeFile(lib + "\\util.php", kBom + "util");
        writeFile(lib + "\\db.php", "db");
        writeFile(dir / "a.php", kBom + "a");
    }

    // "@" stands for dir, "^" for place; in `json`, escaped as --json writes them.
    std::string at(std::string text, bool json = false) const
    {
        const auto shown = [json](std::string path) {
            for (std::size_t k = 0; json && (k = path.find('\\', k)) != std::string::npos; k += 2)
                path.insert(k, 1, '\\');
            return path;
        };
        for (std::size_t found; (found = text.find_first_of("@^")) != std::string::npos;)
            text.replace(found, 1, shown(text[found] == '@' ? dir.path() : place));
        return text;
    }
};

} // namespace

TEST_F(WinBackupDir, EachBackupGoesToItsFilesFullPathBelowTheBackupFolder)
{
    struct Case {
        const char* what;
        std::vector<std::string> args;                            // "@" stands for dir
        std::vector<std::pair<std::string, std::string>> backups; // below place, and their bytes
        std::vector<std::string> out; // lines of standard output; "@" stands for dir, "^" for place
    } cases[] = {
        {"a tree: each backup at its file's place, the tree without a new file",
         {"--json", "@\\site"},
         {{"site\\index.php.backup.bak", kBom + "index"}, {"site\\lib\\util.php.backup.bak", kBom + "util"}},
         {"{\"type\":\"changed\",\"path\":\"@\\\\site\\\\index.php\",\"backup\":\"^\\\\site\\\\index.php."
          "backup."
          "bak\"}",
          "{\"type\":\"changed\",\"path\":\"@\\\\site\\\\lib\\\\util.php\",\"backup\":\"^\\\\site\\\\lib\\\\"
          "util.php.backup.bak\"}",
          "{\"type\":\"summary\",\"mode\":\"strip\",\"files\":3,\"directories\":2,\"changed\":2,"
          "\"exit_status\":0}"}},
        {"a named file and a subtree named apart: the same places as from the whole tree",
         {"-v", "@\\a.php", "@\\site\\lib"},
         {{"a.php.backup.bak", kBom + "a"}, {"site\\lib\\util.php.backup.bak", kBom + "util"}},
         {"Копия: ^\\a.php.backup.bak\r\n", "Копия: ^\\site\\lib\\util.php.backup.bak\r\n"}},
        {"--check makes nothing there", {"--check", "@\\site\\lib"}, {}, {"@\\site\\lib\\util.php\r\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        makeFixture();
        std::vector<std::string> args{"--backup-dir", bak};
        for (const std::string& a : c.args)
            args.push_back(at(a));
        CommandResult r = runSorvaneCli(args);
        EXPECT_EQ(r.exitStatus, c.backups.empty() ? 1 : 0) << r.err;
        for (const std::string& line : c.out)
            EXPECT_NE(r.out.find(at(line, c.args[0] == "--json")), std::string::npos) << line << "\n"
                                                                                      << r.out;
        for (const auto& [backup, bytes] : c.backups)
            EXPECT_EQ(readFile(place + "\\" + backup), bytes) << backup;
        EXPECT_EQ(backupsBelow(site), std::vector<std::string>());
        if (c.backups.empty()) {
            EXPECT_FALSE(exists(place));
        }
        std::filesystem::remove_all(bak);
    }
}

TEST_F(WinBackupDir, ABackupFolderThatCannotBeUsedIsAUsageError)
{
    makeDirs(dir / "open");
    setDacl(dir / "open", L"D:P(A;OICI;FA;;;WD)");
    makeDirs(dir / "adders");
    setDacl(dir / "adders", L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;;0x100004;;;WD)");
    struct Case {
        const char* what;
        std::vector<std::string> args; // "@" stands for dir
        std::string err;               // "@" stands for dir; a part of standard error
    } cases[] = {
        {"inside the tree",
         {"--backup-dir", "@\\site\\lib", "@\\site"},
         "Каталог копий и обрабатываемый путь лежат один в другом: @\\site\\lib.\r\n@\\site.\r\n"},
        {"the tree itself",
         {"--backup-dir", "@\\site", "@\\a.php", "@\\site\\"},
         "Каталог копий и обрабатываемый путь лежат один в другом: @\\site.\r\n@\\site\\.\r\n"},
        {"holding the tree",
         {"--backup-dir", "@", "@\\site\\lib"},
         "Каталог копий и обрабатываемый путь лежат один в другом: @.\r\n@\\site\\lib.\r\n"},
        {"holding a named file",
         {"--backup-dir", "@\\site", "@\\site\\lib\\util.php"},
         "Каталог копий и обрабатываемый путь лежат один в другом: @\\site.\r\n@\\site\\lib\\util.php.\r\n"},
        {"missing, and so is the folder above it",
         {"--backup-dir", "@\\none\\deeper", "@\\site"},
         "Каталог копий нельзя использовать: @\\none\\deeper.\r\n"},
        {"a file",
         {"--backup-dir", "@\\a.php", "@\\site"},
         "Каталог копий нельзя использовать: @\\a.php.\r\n"},
        {"writable by others",
         {"--backup-dir", "@\\open", "@\\site"},
         "Каталог копий нельзя использовать: @\\open.\r\n@\\open: в него могут писать группа или другие "
         "(права "
         "(A;;0x"},
        {"below a folder others may write",
         {"--backup-dir", "@\\open\\below", "@\\site"},
         "Каталог копий нельзя использовать: @\\open\\below.\r\n@\\open на пути к каталогу копий: в него "
         "могут "
         "писать другие (права (A;;0x"},
        {"no backups asked for",
         {"--backup-dir", "@\\bak", "--no-backup", "@\\site"},
         "параметры --no-backup и --backup-dir несовместимы\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args;
        for (const std::string& a : c.args)
            args.push_back(at(a));
        CommandResult r = runSorvaneCli(args);
        EXPECT_EQ(r.exitStatus, 2) << r.err;
        EXPECT_NE(r.err.find(at(c.err)), std::string::npos) << r.err;
        EXPECT_EQ(readFile(site + "\\index.php"), kBom + "index");
        EXPECT_EQ(readFile(lib + "\\util.php"), kBom + "util");
        EXPECT_FALSE(exists(dir / "open\\below"));
    }

    // A missing backup folder whose way passes is made, the runner's, and
    // nobody else may write it (Wine keeps of its protected DACL only what
    // the POSIX mode holds).
    CommandResult r = runSorvaneCli({"-q", "--backup-dir", bak, site});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(readFile(site + "\\index.php"), "index");
    const UniqueHandle made(::CreateFileW(toWidePath(bak).c_str(), READ_CONTROL, FILE_SHARE_READ, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    const Security security(made.get());
    ASSERT_TRUE(security.valid());
    EXPECT_TRUE(security.owner() == runnerSid() || security.owner() == runnerDefaultOwner());
    EXPECT_EQ(writersOf(security.descriptor(), trustedWith(runnerSid(), runnerDefaultOwner())).writers,
              Writers::nobody);
}

TEST_F(WinBackupDir, ABackupLeftByAnEarlierRunIsKeptAndAnyOtherFileThereToo)
{
    struct Case {
        const char* what;
        std::string left; // what stands under the backup's name already
        std::string warning;
    } cases[] = {
        {"the same bytes: the backup of the file, no warning", kBom + "util", ""},
        {"other bytes: kept, and the file changed without a new backup", "someone's",
         "Новая копия не создана: ^\\site\\lib\\util.php.backup.bak: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        makeFixture();
        makeDirs(place + "\\site\\lib");
        writeFile(place + "\\site\\lib\\util.php.backup.bak", c.left);
        CommandResult r = runSorvaneCli({"-q", "--backup-dir", bak, lib});
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        if (c.warning.empty()) {
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_EQ(r.err.rfind(at(c.warning), 0), 0u) << r.err;
        }
        EXPECT_EQ(readFile(place + "\\site\\lib\\util.php.backup.bak"), c.left);
        EXPECT_EQ(readFile(lib + "\\util.php"), "util");
    }
}

// A folder of another user's on the way, as the backup folder, or below it.
TEST_F(WinBackupDir, AFolderOfAnotherUserIsNotUsed)
{
    makeDirs(dir / "theirs\\bak");
    makeDirs(dir / "mine\\theirs");
    if (!giveToAnotherUser(dir / "theirs") || !giveToAnotherUser(dir / "mine\\theirs"))
        GTEST_SKIP() << "no way to give a folder to another user here (only under Wine)";
    struct Case {
        const char* what;
        std::string backupDir; // "@" stands for dir
        std::string err;       // "@" stands for dir; a part of standard error
    } cases[] = {
        {"on the way", "@\\theirs\\bak",
         "Каталог копий нельзя использовать: @\\theirs\\bak.\r\n@\\theirs на пути к каталогу копий: "
         "владелец "},
        {"the backup folder", "@\\mine\\theirs",
         "Каталог копий нельзя использовать: @\\mine\\theirs.\r\n@\\mine\\theirs: владелец "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CommandResult r = runSorvaneCli({"--backup-dir", at(c.backupDir), site});
        EXPECT_EQ(r.exitStatus, 2);
        EXPECT_NE(r.err.find(at(c.err)), std::string::npos) << r.err;
        EXPECT_EQ(readFile(site + "\\index.php"), kBom + "index");
    }

    // Below the backup folder: the backup that would go there is not made.
    makeDirs(place + "\\site\\lib");
    ASSERT_TRUE(giveToAnotherUser(place + "\\site"));
    CommandResult r = runSorvaneCli({"-q", "--backup-dir", bak, lib});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_NE(r.err.find(at("Новая копия не создана: ^\\site\\lib\\util.php.backup.bak: ")),
              std::string::npos)
        << r.err;
    EXPECT_EQ(listDir(place + "\\site\\lib"), std::vector<std::string>());
    EXPECT_EQ(readFile(lib + "\\util.php"), "util");
}

// A folder below the backup folder that others may write is not used: the
// backup that would go there is not made, and the file is changed as when
// any backup cannot be made.
TEST_F(WinBackupDir, AFolderInTheBackupFolderThatOthersMayWriteIsNotUsed)
{
    makeDirs(place + "\\site");
    setDacl(place + "\\site", L"D:P(A;OICI;FA;;;WD)");
    CommandResult r = runSorvaneCli({"-q", "--backup-dir", bak, lib});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_NE(r.err.find(at("Новая копия не создана: ^\\site\\lib\\util.php.backup.bak: ")),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(exists(place + "\\site\\lib"));
    EXPECT_EQ(readFile(lib + "\\util.php"), "util");
}

// --remove-backups and --restore find the backups where a run with the same
// --backup-dir put them, and nowhere else.
TEST_F(WinBackupDir, RemoveBackupsAndRestoreTakeTheBackupsBelowTheBackupFolder)
{
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int exitStatus;
        std::string out; // the last line
        bool backupsLeft;
        std::string index; // site\index.php afterwards
    } cases[] = {
        {"--remove-backups",
         {"--remove-backups", "--backup-dir", bak},
         0,
         "Удалено копий: 2, оставлено: 0\r\n",
         false,
         "index"},
        {"--check --remove-backups",
         {"--check", "--remove-backups", "--backup-dir", bak},
         0,
         "Можно удалить копий: 2, будет оставлено: 0\r\n",
         true,
         "index"},
        {"--restore",
         {"--restore", "--backup-dir", bak},
         0,
         "Восстановлено файлов: 2, оставлено: 0\r\n",
         false,
         kBom + "index"},
        {"--remove-backups without --backup-dir finds none beside the files",
         {"--remove-backups"},
         0,
         "Ни у одного файла нет копии рядом с ним; копии, сделанные с --backup-dir, ищутся только с тем же "
         "--backup-dir\r\n",
         true,
         "index"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        makeFixture();
        ASSERT_EQ(runSorvaneCli({"-q", "--backup-dir", bak, site}).exitStatus, 0);
        std::vector<std::string> args = c.args;
        args.push_back(site);
        CommandResult r = runSorvaneCli(args);
        EXPECT_EQ(r.exitStatus, c.exitStatus) << r.err;
        EXPECT_GE(r.out.size(), c.out.size());
        EXPECT_EQ(r.out.substr(r.out.size() - std::min(r.out.size(), c.out.size())), c.out) << r.out;
        EXPECT_EQ(exists(place + "\\site\\index.php.backup.bak"), c.backupsLeft);
        EXPECT_EQ(exists(place + "\\site\\lib\\util.php.backup.bak"), c.backupsLeft);
        EXPECT_EQ(readFile(site + "\\index.php"), c.index);
        // Each case starts with no backups.
        runSorvaneCli({"-q", "--remove-backups", "--backup-dir", bak, site});
    }
}

// The backup folder's rule on a DACL: who besides the trusted owners may
// add, rename or remove a folder's entries. Wine keeps no DACL beyond what
// the POSIX mode holds, so the rule is tested on descriptors made here.
TEST(WinFolderRights, TellsWhoElseMayChangeAFoldersEntries)
{
    const Sid runner = sidOf(L"S-1-5-21-1-2-3-1001");
    const std::vector<Sid> trusted = trustedWith(runner, sidOf(L"S-1-5-32-544"));
    struct Case {
        const char* what;
        std::wstring dacl;
        Writers writers;
        std::string entry;
    } cases[] = {
        {"the system's and the runner's alone", L"D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FA;;;S-1-5-21-1-2-3-1001)",
         Writers::nobody, ""},
        {"others may read and list", L"D:(A;;FA;;;SY)(A;;0x1200a9;;;BU)", Writers::nobody, ""},
        {"the owner's rights (OWNER RIGHTS)", L"D:(A;;FA;;;OW)", Writers::nobody, ""},
        {"others may make folders only, as in a volume's root", L"D:(A;;FA;;;SY)(A;;0x100004;;;AU)",
         Writers::adders, "(A;;0x100004;;;S-1-5-11)"},
        {"others may make files only", L"D:(A;;0x100002;;;BU)", Writers::adders,
         "(A;;0x100002;;;S-1-5-32-545)"},
        {"others may write (GENERIC_WRITE)", L"D:(A;;GW;;;WD)", Writers::adders, "(A;;0x40000000;;;S-1-1-0)"},
        {"others may remove entries", L"D:(A;;0x100040;;;BU)", Writers::others,
         "(A;;0x100040;;;S-1-5-32-545)"},
        {"others may move the folder away", L"D:(A;;SD;;;BU)", Writers::others,
         "(A;;0x10000;;;S-1-5-32-545)"},
        {"others may change its rights", L"D:(A;;WD;;;BU)", Writers::others, "(A;;0x40000;;;S-1-5-32-545)"},
        {"others may take it", L"D:(A;;WO;;;BU)", Writers::others, "(A;;0x80000;;;S-1-5-32-545)"},
        {"everyone everything", L"D:(A;;FA;;;WD)", Writers::others, "(A;;0x1f01ff;;;S-1-1-0)"},
        {"the most counts, wherever it stands", L"D:(A;;0x100004;;;AU)(A;;FA;;;SY)(A;;GA;;;BU)",
         Writers::others, "(A;;0x10000000;;;S-1-5-32-545)"},
        {"for what the folder will hold only (inherit-only)", L"D:(A;OICIIO;FA;;;BU)(A;OICIIO;FA;;;CO)",
         Writers::nobody, ""},
        {"a denial gives nothing", L"D:(D;;FA;;;WD)(A;;FA;;;SY)", Writers::nobody, ""},
        {"an empty DACL: nobody anything", L"D:P", Writers::nobody, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Descriptor sd(c.dacl);
        ASSERT_TRUE(sd.get());
        const WritersSeen seen = writersOf(sd.get(), trusted);
        EXPECT_EQ(seen.writers, c.writers);
        EXPECT_EQ(seen.entry, c.entry);
    }
    SECURITY_DESCRIPTOR noDacl;
    ASSERT_TRUE(::InitializeSecurityDescriptor(&noDacl, SECURITY_DESCRIPTOR_REVISION) &&
                ::SetSecurityDescriptorDacl(&noDacl, TRUE, nullptr, FALSE));
    const WritersSeen everyone = writersOf(&noDacl, trusted);
    EXPECT_EQ(everyone.writers, Writers::others) << "no DACL: everyone everything";
    EXPECT_EQ(everyone.entry, "NO DACL");
    // What Sorvane makes for backups: nothing inherited, nobody else.
    const Descriptor own(ownFolderSecurity(runner));
    ASSERT_TRUE(own.get());
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ASSERT_TRUE(::GetSecurityDescriptorControl(own.get(), &control, &revision));
    EXPECT_TRUE(control & SE_DACL_PROTECTED);
    EXPECT_EQ(writersOf(own.get(), trusted).writers, Writers::nobody);
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    ASSERT_TRUE(::GetSecurityDescriptorDacl(own.get(), &present, &dacl, &defaulted) && present && dacl);
    const std::vector<Sid> granted{sidOf(L"S-1-5-18"), sidOf(L"S-1-5-32-544"), runner};
    ASSERT_EQ(dacl->AceCount, granted.size());
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        ASSERT_TRUE(::GetAce(dacl, i, &ace));
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
        EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
        EXPECT_EQ(allowed->Header.AceFlags, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE); // what it holds too
        EXPECT_EQ(allowed->Mask, static_cast<ACCESS_MASK>(FILE_ALL_ACCESS));
        const auto* sid = reinterpret_cast<const unsigned char*>(&allowed->SidStart);
        EXPECT_EQ(Sid(sid, sid + granted[i].size()), granted[i]);
    }
    EXPECT_EQ(ownFolderSecurity(Sid()), L"");
    EXPECT_TRUE(isSystemOwner(sidOf(L"S-1-5-18")));
    EXPECT_TRUE(isSystemOwner(sidOf(L"S-1-5-32-544")));
    EXPECT_TRUE(isSystemOwner(sidOf(L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464")));
    EXPECT_FALSE(isSystemOwner(sidOf(L"S-1-5-32-545")));
    EXPECT_FALSE(isSystemOwner(runner));
}

namespace {

// Reparse data as FSCTL_GET_REPARSE_POINT gives it: a junction's (with
// `flags` < 0) or a symbolic link's.
std::vector<unsigned char> reparseData(DWORD tag, const std::wstring& target, long flags)
{
    std::vector<unsigned char> data(8 + 8 + (flags >= 0 ? 4 : 0));
    const auto put16 = [&data](std::size_t at, std::size_t value) {
        data[at] = static_cast<unsigned char>(value & 0xff);
        data[at + 1] = static_cast<unsigned char>(value >> 8);
    };
    const std::size_t bytes = target.size() * sizeof(wchar_t);
    for (int i = 0; i < 4; ++i)
        data[static_cast<std::size_t>(i)] = static_cast<unsigned char>((tag >> (8 * i)) & 0xff);
    put16(8, 0);      // substitute name's offset
    put16(10, bytes); // and length
    put16(12, bytes); // the print name (empty) after it
    put16(14, 0);
    if (flags >= 0)
        data[16] = static_cast<unsigned char>(flags);
    const auto* first = reinterpret_cast<const unsigned char*>(target.data());
    data.insert(data.end(), first, first + bytes);
    data.resize(data.size() + 2);
    put16(4, data.size() - 8);
    return data;
}

} // namespace

// Where a junction or a symbolic link on the way to the backup folder
// leads, from its reparse data: Wine makes neither.
TEST(WinReparseTarget, TellsWhereAJunctionOrALinkLeads)
{
    const std::wstring folder = L"\\\\?\\C:\\srv\\www";
    struct Case {
        const char* what;
        DWORD tag;
        std::wstring target;
        long flags;
        std::wstring leads;
    } cases[] = {
        {"a junction", IO_REPARSE_TAG_MOUNT_POINT, L"\\??\\D:\\backups", -1, L"\\\\?\\D:\\backups"},
        {"a link to a path", IO_REPARSE_TAG_SYMLINK, L"\\??\\C:\\data\\bak", 0, L"\\\\?\\C:\\data\\bak"},
        {"a link to a share", IO_REPARSE_TAG_SYMLINK, L"\\??\\UNC\\host\\share\\bak", 0,
         L"\\\\?\\UNC\\host\\share\\bak"},
        {"a relative link", IO_REPARSE_TAG_SYMLINK, L"..\\other\\bak", 1, L"\\\\?\\C:\\srv\\other\\bak"},
        {"a relative link that climbs past the root", IO_REPARSE_TAG_SYMLINK, L"..\\..\\..\\bak", 1,
         L"\\\\?\\C:\\bak"},
        {"a volume by its GUID: not followed", IO_REPARSE_TAG_MOUNT_POINT,
         L"\\??\\Volume{01234567-89ab-cdef-0123-456789abcdef}\\", -1, L""},
        {"a device: not followed", IO_REPARSE_TAG_SYMLINK, L"\\Device\\HarddiskVolume2\\bak", 0, L""},
        {"\"..\" in an absolute target: not followed", IO_REPARSE_TAG_MOUNT_POINT, L"\\??\\C:\\a\\..\\b", -1,
         L""},
        {"another kind of reparse point", 0x80000023 /* a deduplicated file's */, L"\\??\\C:\\x", -1, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<unsigned char> data = reparseData(c.tag, c.target, c.flags);
        EXPECT_EQ(reparseTarget(data.data(), data.size(), folder), c.leads);
        EXPECT_EQ(reparseTarget(data.data(), data.size() - 4, folder), std::wstring()) << "cut short";
    }
}
