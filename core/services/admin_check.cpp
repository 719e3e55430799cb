// The administrator check over the process token's groups. A token filtered by User Account
// Control still lists Administrators, marked deny-only: such a user is not an administrator
// until elevated, so that group is passed over.
#include "core/services/admin_check.h"

#include <cstddef>
#include <memory>

#include "plat/owners.h"

namespace {

constexpr DWORD kFirstBufferBytes = 1024;

}  // namespace

int Sys_IsUserAdmin() {
    HANDLE opened = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_READ, &opened)) return 0;
    const HandlePtr token(opened);

    alignas(std::max_align_t) BYTE first[kFirstBufferBytes];
    std::unique_ptr<BYTE[]> larger;
    BYTE* buffer = first;
    DWORD needed = 0;
    if (!GetTokenInformation(token.get(), TokenGroups, first, sizeof first, &needed)) {
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return 0;
        larger.reset(new (std::nothrow) BYTE[needed]);
        if (!larger ||
            !GetTokenInformation(token.get(), TokenGroups, larger.get(), needed, &needed))
            return 0;
        buffer = larger.get();
    }

    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID made = nullptr;
    if (!AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0,
                                  0, 0, 0, 0, 0, &made))
        return 0;
    const SidPtr admins(made);

    const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(buffer);
    for (DWORD i = 0; i < groups->GroupCount; ++i) {
        if (groups->Groups[i].Attributes & SE_GROUP_USE_FOR_DENY_ONLY) continue;
        if (EqualSid(groups->Groups[i].Sid, admins.get())) return 1;
    }
    return 0;
}
