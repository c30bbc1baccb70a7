#include "fsys/posix/attributes.h"

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <vector>

namespace sorvane::fsys::posix {

namespace {

constexpr char kAccessAcl[] = "system.posix_acl_access";

// No attribute of that name, or none on this file system at all.
bool absent(int error)
{
    return error == ENODATA || error == ENOTSUP;
}

// The attribute `name` of `fd`; false with errno set when it has none or it
// cannot be read. Read at once where it is small (an ACL, a label); a value
// that grows between the two calls is asked again.
bool readAttribute(const PosixCalls& calls, int fd, const char* name, std::string& value,
                   const std::string& subject)
{
    char small[256];
    const ssize_t first = calls.fgetxattr(fd, name, small, sizeof small, subject);
    if (first >= 0) {
        value.assign(small, static_cast<std::size_t>(first));
        return true;
    }
    if (errno != ERANGE)
        return false;
    for (;;) {
        const ssize_t size = calls.fgetxattr(fd, name, nullptr, 0, subject);
        if (size < 0)
            return false;
        value.resize(static_cast<std::size_t>(size));
        const ssize_t got = calls.fgetxattr(fd, name, value.data(), value.size(), subject);
        if (got >= 0) {
            value.resize(static_cast<std::size_t>(got));
            return true;
        }
        if (errno != ERANGE)
            return false;
    }
}

// The names of the attributes of `fd` that this process may see, its ACL's
// among them; one call where the list is short (none at all, most often).
bool listAttributes(const PosixCalls& calls, int fd, std::vector<std::string>& names,
                    const std::string& subject)
{
    char small[512];
    std::string list;
    const ssize_t first = calls.flistxattr(fd, small, sizeof small, subject);
    if (first >= 0) {
        list.assign(small, static_cast<std::size_t>(first));
    } else if (errno != ERANGE) {
        return false;
    } else {
        for (;;) {
            const ssize_t size = calls.flistxattr(fd, nullptr, 0, subject);
            if (size < 0)
                return false;
            list.resize(static_cast<std::size_t>(size));
            const ssize_t got = calls.flistxattr(fd, list.data(), list.size(), subject);
            if (got >= 0) {
                list.resize(static_cast<std::size_t>(got));
                break;
            }
            if (errno != ERANGE)
                return false;
        }
    }
    for (std::size_t at = 0; at < list.size();) {
        const std::size_t end = list.find('\0', at);
        const std::size_t stop = end == std::string::npos ? list.size() : end;
        if (stop > at)
            names.push_back(list.substr(at, stop - at));
        at = stop + 1;
    }
    return true;
}

// The attributes that say who may do what with the file's content, or what
// it is to the system's security policy. Not security.capability: a rewrite
// is a new program, and dropping its privileges widens nothing.
bool carried(std::string_view name)
{
    return name.rfind("user.", 0) == 0 || name.rfind("trusted.", 0) == 0 || name == "security.selinux";
}

int carryOverAcl(const PosixCalls& calls, int from, int to, const std::string& subject)
{
    std::string acl;
    if (readAttribute(calls, from, kAccessAcl, acl, subject))
        return calls.fsetxattr(to, kAccessAcl, acl.data(), acl.size(), subject) == 0 ? 0 : errno;
    if (!absent(errno))
        return errno;
    return dropInheritedAcl(calls, to, subject);
}

} // namespace

int dropInheritedAcl(const PosixCalls& calls, int fd, const std::string& subject)
{
    if (calls.fremovexattr(fd, kAccessAcl, subject) == 0 || absent(errno))
        return 0;
    return errno;
}

int carryOverExtendedAccess(const PosixCalls& calls, int from, int to, const std::string& subject,
                            bool* aclCarried)
{
    // One listing tells whether there is anything to carry over: the ACL is
    // listed among the attributes (a file system without attributes has
    // neither).
    std::vector<std::string> names;
    if (!listAttributes(calls, from, names, subject) && !absent(errno))
        return errno;
    const bool acl = std::find(names.begin(), names.end(), kAccessAcl) != names.end();
    if (aclCarried)
        *aclCarried = acl;
    if (int error = acl ? carryOverAcl(calls, from, to, subject) : dropInheritedAcl(calls, to, subject))
        return error;
    std::string value;
    std::string present;
    for (const std::string& name : names) {
        if (!carried(name))
            continue;
        if (!readAttribute(calls, from, name.c_str(), value, subject)) {
            if (errno == ENODATA)
                continue; // removed meanwhile
            return errno;
        }
        // A label the system gave the new file already is not set again:
        // setting it may need a permission that keeping it does not. Only a
        // security label can be there: user.* and trusted.* never come with
        // a new file.
        if (name.rfind("security.", 0) == 0 && readAttribute(calls, to, name.c_str(), present, subject) &&
            present == value)
            continue;
        if (calls.fsetxattr(to, name.c_str(), value.data(), value.size(), subject) != 0)
            return errno;
    }
    return 0;
}

} // namespace sorvane::fsys::posix
