// The rewrite puts the new file in the old one's place with ReplaceFileW, or,
// where the file system does not offer it, with a replacing rename: either way
// the file keeps its access rights, or it stays as it was and the failure is
// told. The replacing rename is reached by standing in for ReplaceFileW.

#include <gtest/gtest.h>

#include "base/win32_api.h"

#include <sddl.h>

#include "fileops/remove_bom.h"
#include "fsys/io_error.h"
#include "fsys/win32/path.h"
#include "fsys/win32/services.h"
#include "win32_fixture.h"

using namespace sorvane::testing;
using sorvane::fsys::win32::toWidePath;

namespace {

BOOL WINAPI replaceNotSupported(LPCWSTR, LPCWSTR, LPCWSTR, DWORD, LPVOID, LPVOID)
{
    ::SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
}

DWORD WINAPI setSecurityRefused(HANDLE, SE_OBJECT_TYPE, SECURITY_INFORMATION, PSID, PSID, PACL, PACL)
{
    return ERROR_ACCESS_DENIED;
}

// The DACL of what `path` names, in the system's text form.
std::string daclOf(const std::string& path)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    PACL dacl = nullptr;
    if (::GetNamedSecurityInfoW(toWidePath(path).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
        return "(unreadable)";
    LPWSTR text = nullptr;
    std::string result = "(no text)";
    if (::ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1,
                                                               DACL_SECURITY_INFORMATION, &text, nullptr))
        result = sorvane::base::narrow(text);
    ::LocalFree(text);
    ::LocalFree(descriptor);
    return result;
}

// Gives `path` the DACL written as `sddl`, protected from its folder's.
void setDacl(const std::string& path, const wchar_t* sddl)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    ASSERT_TRUE(
        ::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, nullptr));
    ASSERT_TRUE(::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted));
    std::wstring wide = toWidePath(path);
    EXPECT_EQ(::SetNamedSecurityInfoW(wide.data(), SE_FILE_OBJECT,
                                      DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                      nullptr, nullptr, dacl, nullptr),
              DWORD{ERROR_SUCCESS});
    ::LocalFree(descriptor);
}

// Wine's ntdll names its version; Windows' does not.
bool underWine()
{
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
}

} // namespace

TEST(WinReplace, TheFileKeepsItsAccessRightsOrStaysAsItWas)
{
    struct Case {
        const char* what;
        sorvane::fsys::win32::Win32Calls calls;
        bool changed;
        bool rightsKept; // under Wine too, whose ReplaceFileW leaves them behind
    } cases[] = {
        {"ReplaceFileW", {}, true, false},
        {"the replacing rename", {replaceNotSupported, ::SetSecurityInfo}, true, true},
        {"the replacing rename, the rights not carried over",
         {replaceNotSupported, setSecurityRefused},
         false,
         true},
    };
    const std::string content = kBom + "<?php echo 1;\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WinDir dir;
        const std::string file = dir / "index.php";
        writeFile(file, content);
        writeFile(dir / "fresh.txt", "");
        // Everyone may change it: rights that a new file in the folder lacks
        // (Wine keeps a DACL only as far as the POSIX mode holds it).
        setDacl(file, L"D:P(A;;FA;;;WD)(A;;FA;;;SY)");
        const std::string rights = daclOf(file);
        ASSERT_NE(rights, daclOf(dir / "fresh.txt"));
        ::DeleteFileW(toWidePath(dir / "fresh.txt").c_str());

        const sorvane::fsys::win32::Win32Services services(sorvane::fsys::FollowLinks::yes, 8, c.calls);
        bool threw = false;
        try {
            EXPECT_TRUE(
                sorvane::fileops::removeBom(services, services.openNamedFile(file), false, "", [] {}));
        } catch (const sorvane::fsys::IoError& error) {
            threw = true;
            EXPECT_NE(std::string(error.what()).find(file), std::string::npos) << error.what();
        }
        EXPECT_EQ(threw, !c.changed);
        EXPECT_EQ(readFile(file), c.changed ? content.substr(3) : content);
        if (c.rightsKept || !underWine()) {
            EXPECT_EQ(daclOf(file), rights);
        }
        EXPECT_EQ(listDir(dir.path()), (std::vector<std::string>{"index.php"})); // no temporary file left
    }
}
