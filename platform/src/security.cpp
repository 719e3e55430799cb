// The process token and SIDs. The token's groups are what tests set (default: Users and
// Administrators, enabled); a token keeps the groups it was opened with and answers only for
// the access it was opened for.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "plat/machine.h"
#include "test_hooks.h"
#include "win/errors.h"
#include "win/kernel_base.h"
#include "win/security.h"

namespace {

// Models the identity of the one process the layer runs as a shared list of groups, each a binary
// SID with attribute flags. Startup and reset fill g_groups with defaults, and a test hook can
// replace it. OpenProcessToken copies the list into a Token, which GetTokenInformation later
// writes out to the caller, while CheckTokenMembership reads the current list directly. The
// remaining SID calls build, measure and compare one layout: revision, count, six authority bytes,
// then four bytes per sub-authority.
constexpr uintptr_t kCurrentProcess = static_cast<uintptr_t>(-1);
constexpr uintptr_t kCurrentThread = static_cast<uintptr_t>(-2);

struct Group {
    std::vector<BYTE> sid;
    DWORD attributes;
};

// The groups are a private copy, so a later hook call or reset does not change a token that is
// already open.
struct Token : plat::KernelObject {
    DWORD access = 0;
    std::vector<Group> groups;
};

// Guards g_groups once the program is running; readers copy the list out and release the lock
// before they use it.
std::mutex g_mutex;
std::vector<Group> g_groups;

// "S-1-<authority>-<sub>..." into the binary SID; false when it does not parse.
bool ParseSid(const std::string& text, std::vector<BYTE>* sid) {
    if (text.size() < 4 || (text[0] != 'S' && text[0] != 's') || text.compare(1, 3, "-1-") != 0)
        return false;
    std::vector<uint64_t> numbers;
    size_t i = 4;
    while (true) {
        uint64_t n = 0;
        size_t start = i;
        // Stopping at 16 digits keeps n below 10^16, so it cannot overflow 64 bits; a 17th digit
        // then fails the dash test below.
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && i - start < 16; ++i)
            n = n * 10 + static_cast<uint64_t>(text[i] - '0');
        // A number needs at least one digit, which also rejects a trailing dash, as in "S-1-5-".
        if (i == start) return false;
        numbers.push_back(n);
        if (i == text.size()) break;
        if (text[i++] != '-') return false;
    }
    size_t subs = numbers.size() - 1;
    // The first number is the authority and must fit in six bytes; the rest are sub-authorities.
    // "S-1-5-32-545" gives {5, 32, 545}, so subs is 2 and the SID takes 8 + 4 * 2 = 16 bytes.
    if (numbers[0] >= (uint64_t{1} << 48) || subs > SID_MAX_SUB_AUTHORITIES) return false;
    sid->assign(8 + 4 * subs, 0);
    (*sid)[0] = SID_REVISION;
    (*sid)[1] = static_cast<BYTE>(subs);
    // The authority is stored high byte first, so 5 becomes 0 0 0 0 0 5; the sub-authorities below
    // are copied in native byte order.
    for (int b = 0; b < 6; ++b)
        (*sid)[2 + b] = static_cast<BYTE>(numbers[0] >> (8 * (5 - b)));
    for (size_t k = 0; k < subs; ++k) {
        // The output is already partly filled here, so a caller must ignore it when the result is
        // false.
        if (numbers[k + 1] > 0xFFFFFFFFu) return false;
        auto v = static_cast<DWORD>(numbers[k + 1]);
        std::memcpy(sid->data() + 8 + 4 * k, &v, 4);
    }
    return true;
}

std::vector<Group> DefaultGroups() {
    constexpr DWORD kEnabled = SE_GROUP_MANDATORY | SE_GROUP_ENABLED_BY_DEFAULT | SE_GROUP_ENABLED;
    std::vector<Group> groups(2);
    ParseSid("S-1-5-32-545", &groups[0].sid);
    ParseSid("S-1-5-32-544", &groups[1].sid);
    groups[0].attributes = groups[1].attributes = kEnabled;
    return groups;
}

void Reset() {
    std::lock_guard lock(g_mutex);
    g_groups = DefaultGroups();
}

struct Registrar {
    Registrar() {
        // Runs during static initialization without the lock; g_groups is declared above, so it is
        // already constructed.
        g_groups = DefaultGroups();
        plat::RegisterReset(Reset);
    }
} g_registrar;

const SID* AsSid(PSID sid) {
    return static_cast<const SID*>(sid);
}

}  // namespace

namespace plat::hooks {

// Parses the whole list before touching g_groups, so one bad SID returns false and leaves the
// previous groups in force. An empty list is accepted and puts the process in no group.
bool SetProcessTokenGroups(const std::vector<std::pair<std::string, DWORD>>& groups) {
    std::vector<Group> parsed(groups.size());
    for (size_t i = 0; i < groups.size(); ++i) {
        if (!ParseSid(groups[i].first, &parsed[i].sid)) return false;
        parsed[i].attributes = groups[i].second;
    }
    std::lock_guard lock(g_mutex);
    g_groups = std::move(parsed);
    return true;
}

}  // namespace plat::hooks

extern "C" {

HANDLE WINAPI GetCurrentProcess(void) {
    return reinterpret_cast<HANDLE>(kCurrentProcess);
}

HANDLE WINAPI GetCurrentThread(void) {
    return reinterpret_cast<HANDLE>(kCurrentThread);
}

BOOL WINAPI OpenProcessToken(HANDLE process, DWORD desiredAccess, PHANDLE token) {
    // Only this process exists in the layer, reached through its pseudo handle.
    if (reinterpret_cast<uintptr_t>(process) != kCurrentProcess) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!token) {
        SetLastError(ERROR_NOACCESS);
        return FALSE;
    }
    auto object = std::make_shared<Token>();
    // The requested access is recorded as given and not judged here; GetTokenInformation tests it
    // for TOKEN_QUERY.
    object->access = desiredAccess;
    {
        std::lock_guard lock(g_mutex);
        object->groups = g_groups;
    }
    *token = plat::InsertHandle(std::move(object));
    return TRUE;
}

BOOL WINAPI CheckTokenMembership(HANDLE token, PSID sid, PBOOL isMember) {
    if (!isMember || !sid || !IsValidSid(sid)) {
        SetLastError(isMember ? ERROR_INVALID_SID : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Only a null token, meaning the process's current groups, gets an answer. A handle from
    // OpenProcessToken is not an impersonation token, so it gets a different error from an unknown
    // handle.
    if (token) {
        SetLastError(plat::LookupHandleAs<Token>(token) ? ERROR_NO_IMPERSONATION_TOKEN
                                                        : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::vector<Group> groups;
    {
        std::lock_guard lock(g_mutex);
        groups = g_groups;
    }
    const auto* bytes = static_cast<const BYTE*>(sid);
    const std::vector<BYTE> wanted(bytes, bytes + GetLengthSid(sid));
    *isMember = FALSE;
    // The SID must match byte for byte, and its group must be enabled and not deny-only. With
    // duplicates, one qualifying entry is enough.
    for (const Group& g : groups)
        if (g.sid == wanted && (g.attributes & SE_GROUP_ENABLED) &&
            !(g.attributes & SE_GROUP_USE_FOR_DENY_ONLY))
            *isMember = TRUE;
    return TRUE;
}

BOOL WINAPI GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS infoClass, LPVOID info,
                                DWORD infoLength, PDWORD returnLength) {
    auto object = plat::LookupHandleAs<Token>(token);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!(object->access & TOKEN_QUERY)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (infoClass != TokenGroups) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A null info with zero length passes, which lets a caller ask for the size first.
    if (!returnLength || (infoLength && !info) ||
        reinterpret_cast<uintptr_t>(info) % alignof(DWORD) != 0) {
        SetLastError(ERROR_NOACCESS);
        return FALSE;
    }
    // The array of SID_AND_ATTRIBUTES, then the SIDs it points at, all in the caller's buffer.
    const auto& groups = object->groups;
    // With 8-byte pointers, the two default groups need 8 + 2 * 16 bytes for the header and array
    // plus 2 * 16 for the SIDs, 72 in all.
    size_t needed = offsetof(TOKEN_GROUPS, Groups) + groups.size() * sizeof(SID_AND_ATTRIBUTES);
    for (const auto& g : groups)
        needed += g.sid.size();
    *returnLength = static_cast<DWORD>(needed);
    if (infoLength < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    auto* base = static_cast<BYTE*>(info);
    DWORD count = static_cast<DWORD>(groups.size());
    std::memcpy(base, &count, sizeof count);
    size_t at = offsetof(TOKEN_GROUPS, Groups) + groups.size() * sizeof(SID_AND_ATTRIBUTES);
    for (size_t i = 0; i < groups.size(); ++i) {
        // Each entry points into this same buffer, so the pointers hold only while the buffer
        // stays where it is. The entries go in by memcpy because the buffer is only checked for
        // DWORD alignment.
        SID_AND_ATTRIBUTES entry{base + at, groups[i].attributes};
        std::memcpy(base + offsetof(TOKEN_GROUPS, Groups) + i * sizeof entry, &entry, sizeof entry);
        std::memcpy(base + at, groups[i].sid.data(), groups[i].sid.size());
        at += groups[i].sid.size();
    }
    return TRUE;
}

BOOL WINAPI AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY authority, BYTE subAuthorityCount,
                                     DWORD sub0, DWORD sub1, DWORD sub2, DWORD sub3, DWORD sub4,
                                     DWORD sub5, DWORD sub6, DWORD sub7, PSID* sid) {
    // The limit is 8 because that is how many sub-authority parameters there are; values beyond
    // the count are ignored.
    if (!authority || !sid || subAuthorityCount > 8) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const DWORD subs[8] = {sub0, sub1, sub2, sub3, sub4, sub5, sub6, sub7};
    size_t size = 8 + 4 * size_t{subAuthorityCount};
    // The block comes from calloc, so it must be released through FreeSid, which calls free.
    auto* block = static_cast<BYTE*>(std::calloc(1, size));
    if (!block) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    block[0] = SID_REVISION;
    block[1] = subAuthorityCount;
    std::memcpy(block + 2, authority->Value, 6);
    std::memcpy(block + 8, subs, 4 * size_t{subAuthorityCount});
    *sid = block;
    return TRUE;
}

PVOID WINAPI FreeSid(PSID sid) {
    std::free(sid);
    return nullptr;
}

// Reads only the revision and the count, and leaves the last error alone, so callers set their
// own.
BOOL WINAPI IsValidSid(PSID sid) {
    return sid && AsSid(sid)->Revision == SID_REVISION &&
                   AsSid(sid)->SubAuthorityCount <= SID_MAX_SUB_AUTHORITIES
               ? TRUE
               : FALSE;
}

// Computes the length from the stored count without checking the revision; callers here validate
// the SID first.
DWORD WINAPI GetLengthSid(PSID sid) {
    return sid ? 8 + 4 * DWORD{AsSid(sid)->SubAuthorityCount} : 0;
}

BOOL WINAPI EqualSid(PSID sid1, PSID sid2) {
    if (!IsValidSid(sid1) || !IsValidSid(sid2)) {
        SetLastError(ERROR_INVALID_SID);
        return FALSE;
    }
    // Clearing the error lets a caller tell FALSE for two different SIDs from FALSE for an invalid
    // one.
    SetLastError(ERROR_SUCCESS);
    DWORD length = GetLengthSid(sid1);
    return length == GetLengthSid(sid2) && std::memcmp(sid1, sid2, length) == 0 ? TRUE : FALSE;
}

}  // extern "C"
