#pragma once

// Who besides the trusted owners may change what a folder holds on Windows,
// as the backup folder's rule asks it of each folder on the way to it and
// below it: read from the folder's security descriptor, its owner and DACL.

#include <string>
#include <vector>

#include "base/win32_api.h"

namespace sorvane::fsys::win32 {

using Sid = std::vector<unsigned char>;

// What others (anyone but the SIDs trusted) may do to a folder's entries.
enum class Writers {
    nobody,
    adders, // may add entries, but neither rename nor remove one, nor change the folder's rights
    others, // may rename or remove entries, or change the folder's rights or owner
};

struct WritersSeen {
    Writers writers = Writers::nobody;
    // The entry of the DACL that grants the most, in the form of the
    // security descriptor language ("(A;;0x100006;;;S-1-5-32-545)", "NO DACL").
    std::string entry;
};

// What the DACL of `descriptor` lets anyone but `trusted` do to the
// folder's entries. An entry that applies only to what the folder will hold
// (inherit-only) does not count; an entry that grants access in a form whose
// trustee cannot be read counts as granted to someone else, and so does a
// descriptor without a DACL (which lets everyone do everything).
WritersSeen writersOf(PSECURITY_DESCRIPTOR descriptor, const std::vector<Sid>& trusted);

// An open file's or folder's owner and DACL (opened with READ_CONTROL).
class Security {
public:
    explicit Security(HANDLE handle);
    ~Security();
    Security(const Security&) = delete;
    Security& operator=(const Security&) = delete;
    bool valid() const { return descriptor_ != nullptr; }
    // Empty when it cannot be read.
    Sid owner() const;
    PSECURITY_DESCRIPTOR descriptor() const { return descriptor_; }

private:
    PSECURITY_DESCRIPTOR descriptor_ = nullptr;
    PSID owner_ = nullptr;
};

// A security descriptor made from its text in the security descriptor
// language ("D:P(A;OICI;FA;;;SY)"); null when the text is none.
class DescriptorFromText {
public:
    explicit DescriptorFromText(const std::wstring& text);
    ~DescriptorFromText();
    DescriptorFromText(const DescriptorFromText&) = delete;
    DescriptorFromText& operator=(const DescriptorFromText&) = delete;
    PSECURITY_DESCRIPTOR get() const { return descriptor_; }

private:
    PSECURITY_DESCRIPTOR descriptor_ = nullptr;
};

// The security descriptor (as text) of the folders Sorvane makes for
// backups: a protected DACL (nothing inherited from above) that gives access
// to the runner, LocalSystem and the Administrators only, and that what is
// made inside inherits. Empty when the runner is not known.
std::wstring ownFolderSecurity(const Sid& runner);

// The owners that stand for the system: LocalSystem, the Administrators and
// TrustedInstaller (who owns the roots of the system's volume and folders).
bool isSystemOwner(const Sid& sid);

// The SIDs whose rights on a folder on the way to the backup folder, or
// below it, do not count as others': the system's, the owner's (OWNER
// RIGHTS, where the owner is one of these), the runner and the owner the
// runner's new files get.
std::vector<Sid> trustedWith(const Sid& runner, const Sid& runnerOwner);

// A SID as the run shows it: "DOMAIN\name" where the system knows the
// account, else its "S-1-..." form.
std::string shownSid(const Sid& sid);

} // namespace sorvane::fsys::win32
