/*
 * Reads SIDs from a file's security descriptor or the process's token and returns each as a byte
 * vector of its own. Windows hands out pointers into a buffer that does not outlive the function,
 * so bytesOf copies the SID first. A failure at any step gives an empty vector.
 */
#include "fsys/win32/owners.h"

#include <aclapi.h>

namespace sorvane::fsys::win32 {

namespace {

std::vector<unsigned char> bytesOf(PSID sid)
{
    std::vector<unsigned char> bytes;
    if (sid && ::IsValidSid(sid)) {
        const auto* first = static_cast<const unsigned char*>(sid);
        bytes.assign(first, first + ::GetLengthSid(sid));
    }
    return bytes;
}

// What the process's token tells of `kind` (TokenUser, TokenOwner), read by
// `sidOf` from its buffer.
template <typename SidOf> std::vector<unsigned char> tokenSid(TOKEN_INFORMATION_CLASS kind, SidOf sidOf)
{
    HANDLE token = nullptr;
    std::vector<unsigned char> sid;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
        return sid;
    DWORD size = 0;
    ::GetTokenInformation(token, kind, nullptr, 0, &size);
    // The call without a buffer is there to learn the size, which varies with the SID; it stays 0
    // if nothing could be learned.
    std::vector<unsigned char> buffer(size);
    if (size && ::GetTokenInformation(token, kind, buffer.data(), size, &size))
        sid = bytesOf(sidOf(buffer.data()));
    ::CloseHandle(token);
    return sid;
}

} // namespace

std::vector<unsigned char> ownerOf(HANDLE file)
{
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    std::vector<unsigned char> sid;
    if (::GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                          &descriptor) == ERROR_SUCCESS)
        sid = bytesOf(owner);
    // `owner` points into this block, so it may be freed only after the copy.
    if (descriptor)
        ::LocalFree(descriptor);
    return sid;
}

std::vector<unsigned char> runnerSid()
{
    return tokenSid(TokenUser, [](void* info) { return static_cast<TOKEN_USER*>(info)->User.Sid; });
}

std::vector<unsigned char> runnerDefaultOwner()
{
    return tokenSid(TokenOwner, [](void* info) { return static_cast<TOKEN_OWNER*>(info)->Owner; });
}

} // namespace sorvane::fsys::win32
