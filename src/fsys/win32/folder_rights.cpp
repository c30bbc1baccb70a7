/*
 * Tells from a folder's access list who, apart from a given list of accounts, could add, rename or
 * remove its entries, and builds the rights text for a folder of the runner's own. writersOf walks
 * the entries and keeps the strongest level found, with one entry as text to show. SIDs are held
 * as byte vectors, so they compare byte by byte and outlive the Windows buffers they came from.
 * Security and DescriptorFromText each own one descriptor, null after a failed call.
 */
#include "fsys/win32/folder_rights.h"

#include <algorithm>
#include <cstdio>

#include "base/wide.h"

#include <aclapi.h>
#include <sddl.h>

namespace sorvane::fsys::win32 {

namespace {

// Adding an entry (a file, a folder), and a write of the folder's data,
// which for a folder is the same.
constexpr ACCESS_MASK kAddRights = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | GENERIC_WRITE;
// Renaming or removing an entry, or taking the folder's rights or owner: the
// folder's own DELETE lets it be moved away and another put in its place.
constexpr ACCESS_MASK kRearrangeRights =
    FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_ALL | MAXIMUM_ALLOWED;

bool sameSid(PSID sid, const Sid& other)
{
    // The validity check comes first because GetLengthSid means nothing for a malformed SID, and
    // the lengths must agree before the bytes are compared.
    return !other.empty() && ::IsValidSid(sid) && ::GetLengthSid(sid) == other.size() &&
           std::equal(other.begin(), other.end(), static_cast<const unsigned char*>(sid));
}

std::string sidText(PSID sid)
{
    LPWSTR text = nullptr;
    std::string out = "?";
    if (sid && ::ConvertSidToStringSidW(sid, &text)) {
        out.clear();
        for (const wchar_t* c = text; *c; ++c)
            out += static_cast<char>(*c); // "S-", digits and dashes: ASCII
        ::LocalFree(text);
    }
    return out;
}

std::string entryText(const char* type, ACCESS_MASK mask, const std::string& trustee)
{
    // The longest mask, 0xffffffff, takes 10 characters and a terminator.
    char rights[16];
    std::snprintf(rights, sizeof rights, "0x%lx", static_cast<unsigned long>(mask));
    return std::string("(") + type + ";;" + rights + ";;;" + trustee + ")";
}

} // namespace

WritersSeen writersOf(PSECURITY_DESCRIPTOR descriptor, const std::vector<Sid>& trusted)
{
    WritersSeen seen;
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    // A null DACL grants everyone full access, and a descriptor that cannot be read is judged the
    // same way. A DACL that is present but has no entries grants nothing, so it goes on to the
    // loop.
    if (!descriptor || !::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) || !present ||
        !dacl) {
        seen.writers = Writers::others;
        seen.entry = "NO DACL";
        return seen;
    }
    for (DWORD i = 0; i < dacl->AceCount && seen.writers != Writers::others; ++i) {
        void* ace = nullptr;
        if (!::GetAce(dacl, i, &ace))
            continue;
        const auto* header = static_cast<const ACE_HEADER*>(ace);
        // Such an entry only passes to what is created inside the folder and gives no right on the
        // folder itself.
        if (header->AceFlags & INHERIT_ONLY_ACE)
            continue;
        const bool plain =
            header->AceType == ACCESS_ALLOWED_ACE_TYPE || header->AceType == ACCESS_ALLOWED_CALLBACK_ACE_TYPE;
        const bool granting = plain || header->AceType == ACCESS_ALLOWED_OBJECT_ACE_TYPE ||
                              header->AceType == ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE ||
                              header->AceType == ACCESS_ALLOWED_COMPOUND_ACE_TYPE;
        if (!granting)
            continue; // a denial takes access away, never gives it
        // The allowed entries that name their trustee at one place share the
        // layout of ACCESS_ALLOWED_ACE; the others are taken as granting
        // to someone else.
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
        PSID trustee = plain ? const_cast<DWORD*>(&allowed->SidStart) : nullptr;
        if (trustee && std::any_of(trusted.begin(), trusted.end(),
                                   [trustee](const Sid& sid) { return sameSid(trustee, sid); }))
            continue;
        // Object and compound entries also hold the mask right after the header, so it is readable
        // even where the trustee is not looked up. The stronger rights are tested first:
        // FILE_ADD_FILE with DELETE is 0x10002 and counts as others, 0x2 alone as adders.
        const ACCESS_MASK mask = allowed->Mask;
        const Writers writers = (mask & kRearrangeRights) ? Writers::others
                                : (mask & kAddRights)     ? Writers::adders
                                                          : Writers::nobody;
        // Relies on Writers being ordered nobody, adders, others. An equal level does not replace
        // the entry, so the first one at the strongest level is shown, such as
        // (A;;0x10002;;;S-1-5-32-545).
        if (writers > seen.writers) {
            seen.writers = writers;
            seen.entry = entryText(header->AceType == ACCESS_ALLOWED_ACE_TYPE ? "A" : "XA", mask,
                                   trustee ? sidText(trustee) : "?");
        }
    }
    return seen;
}

Security::Security(HANDLE handle)
{
    // owner_ points into the memory of descriptor_, so it is valid only as long as that is and is
    // not freed by itself.
    if (::GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                          &owner_, nullptr, nullptr, nullptr, &descriptor_) != ERROR_SUCCESS)
        descriptor_ = nullptr;
}

Security::~Security()
{
    if (descriptor_)
        ::LocalFree(descriptor_);
}

Sid Security::owner() const
{
    Sid sid;
    if (descriptor_ && owner_ && ::IsValidSid(owner_)) {
        const auto* first = static_cast<const unsigned char*>(owner_);
        sid.assign(first, first + ::GetLengthSid(owner_));
    }
    return sid;
}

DescriptorFromText::DescriptorFromText(const std::wstring& text)
{
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1, &descriptor_,
                                                                nullptr))
        descriptor_ = nullptr;
}

DescriptorFromText::~DescriptorFromText()
{
    if (descriptor_)
        ::LocalFree(descriptor_);
}

std::wstring ownFolderSecurity(const Sid& runner)
{
    LPWSTR sid = nullptr;
    if (runner.empty() || !::ConvertSidToStringSidW(const_cast<unsigned char*>(runner.data()), &sid))
        return std::wstring();
    // P keeps the parent's entries from being inherited, and OICI passes these three on to files
    // and subfolders. FA is full access, given to LocalSystem (SY), Administrators (BA) and the
    // runner.
    const std::wstring text = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;" + std::wstring(sid) + L")";
    ::LocalFree(sid);
    return text;
}

namespace {

const std::vector<Sid>& systemSids()
{
    static const std::vector<Sid> sids{
        {1, 1, 0, 0, 0, 0, 0, 5, 18, 0, 0, 0},              // LocalSystem
        {1, 2, 0, 0, 0, 0, 0, 5, 32, 0, 0, 0, 32, 2, 0, 0}, // Administrators
        {1,    6,    0,    0,    0,    0,    0,    5,    80,   0,    0,    0,    0xb5, 0x89, 0xfb, 0x38,
         0x19, 0x84, 0xc2, 0xcb, 0x5c, 0x6c, 0x23, 0x6d, 0x57, 0x00, 0x77, 0x6e, 0xc0, 0x02, 0x64, 0x87},
        // TrustedInstaller: S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464
    };
    return sids;
}

} // namespace

bool isSystemOwner(const Sid& sid)
{
    const std::vector<Sid>& sids = systemSids();
    return !sid.empty() && std::find(sids.begin(), sids.end(), sid) != sids.end();
}

std::vector<Sid> trustedWith(const Sid& runner, const Sid& runnerOwner)
{
    std::vector<Sid> trusted = systemSids();
    trusted.push_back({1, 1, 0, 0, 0, 0, 0, 3, 4, 0, 0, 0}); // OWNER RIGHTS: the owner, who is trusted
    // The two may be the same SID; a repeat does not change what a search finds.
    for (const Sid& sid : {runner, runnerOwner}) {
        if (!sid.empty())
            trusted.push_back(sid);
    }
    return trusted;
}

std::string shownSid(const Sid& sid)
{
    if (sid.empty())
        return "?";
    auto* psid = const_cast<unsigned char*>(sid.data());
    // An account that cannot be looked up, or whose name overruns these buffers, is shown as its
    // SID text.
    wchar_t name[256];
    wchar_t domain[256];
    DWORD nameSize = 256;
    DWORD domainSize = 256;
    SID_NAME_USE use;
    if (::LookupAccountSidW(nullptr, psid, name, &nameSize, domain, &domainSize, &use)) {
        // An account without a domain, such as Everyone, is shown without a backslash.
        return base::narrow(domainSize ? std::wstring(domain) + L"\\" + name : std::wstring(name));
    }
    return sidText(psid);
}

} // namespace sorvane::fsys::win32
