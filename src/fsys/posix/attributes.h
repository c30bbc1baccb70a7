#pragma once

// The access a file carries besides its owner and mode: its POSIX ACL (kept
// by Linux in the attribute system.posix_acl_access) and its extended
// attributes. A file made new in a folder with a default ACL inherits that
// ACL; these calls give it the old file's instead, or none.

#include <string>

#include "fsys/posix/calls.h"

namespace sorvane::fsys::posix {

// Gives `to` the ACL of `from` (or none, removing what `to` inherited from
// its folder) and the attributes of `from` named user.*, trusted.* and
// security.selinux. File capabilities (security.capability) are never copied.
// Call it before the mode is set: the mode then sets the ACL's mask, which
// equals the old file's group bits. `aclCarried` (if given) gets whether
// `from` has an ACL. Returns 0 or an errno value.
int carryOverExtendedAccess(const PosixCalls& calls, int from, int to, const std::string& subject,
                            bool* aclCarried = nullptr);

// Removes the ACL that `fd` inherited from its folder's default ACL, so that
// only its mode says who may use it. Returns 0 or an errno value.
int dropInheritedAcl(const PosixCalls& calls, int fd, const std::string& subject);

} // namespace sorvane::fsys::posix
