// The process token's groups as the administrator check reads them: the size query, the
// 64-bit TOKEN_GROUPS layout in the caller's buffer, and groups set per test.
#include <cstring>
#include <vector>

#include <windows.h>

#include "machine_test.h"
#include "plat/script.h"

namespace {

// Compares what the token and SID calls return with groups that are either the default ones or set
// through plat::SetTokenGroups. ReadGroups delivers the raw TOKEN_GROUPS block, and the tests
// check its size, its entries and the SIDs behind them against SIDs they build themselves. The SID
// pointers lead into that same block, so the vector has to outlive every use of them. The last
// test asks about membership directly, without reading the block.
class Security : public MachineTest {
  protected:
    // Reads the groups with the size-query pattern: the needed length first, then the groups.
    std::vector<BYTE> ReadGroups(HANDLE token) {
        DWORD needed = 0;
        // Without a buffer the call has to fail, yet still report the length. The error code is
        // read right after it, before another call can replace it.
        EXPECT_FALSE(GetTokenInformation(token, TokenGroups, nullptr, 0, &needed));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
        std::vector<BYTE> buffer(needed);
        DWORD got = 0;
        EXPECT_TRUE(GetTokenInformation(token, TokenGroups, buffer.data(), needed, &got));
        EXPECT_EQ(got, needed);
        // Returning the local vector keeps its storage, so the SID pointers inside stay valid. A
        // copy would still point into the old block.
        return buffer;
    }
};

// Supplies the 5 in S-1-5-...; not const because AllocateAndInitializeSid takes a plain pointer.
SID_IDENTIFIER_AUTHORITY kNt = SECURITY_NT_AUTHORITY;

TEST_F(Security, DefaultTokenHoldsUsersAndAdministratorsEnabled) {
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_READ, &token));
    std::vector<BYTE> buffer = ReadGroups(token);
    // Header (8), two SID_AND_ATTRIBUTES (32), two SIDs of two sub-authorities (16 each).
    ASSERT_EQ(buffer.size(), 72u);
    auto* groups = reinterpret_cast<TOKEN_GROUPS*>(buffer.data());
    ASSERT_EQ(groups->GroupCount, 2u);
    // The SIDs are packed straight after the entries: 8 + 2 * 16 = 40 for the first, 40 + 16 = 56
    // for the second, ending at 72.
    EXPECT_EQ(groups->Groups[0].Sid, buffer.data() + 40);
    EXPECT_EQ(groups->Groups[1].Sid, buffer.data() + 56);

    PSID admins = nullptr, users = nullptr;
    // Builds S-1-5-32-544 from two sub-authorities; the unused six are passed as 0. The SID is
    // released with FreeSid, which returns null on success.
    ASSERT_TRUE(AllocateAndInitializeSid(&kNt, 2, SECURITY_BUILTIN_DOMAIN_RID,
                                         DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &admins));
    ASSERT_TRUE(AllocateAndInitializeSid(&kNt, 2, SECURITY_BUILTIN_DOMAIN_RID,
                                         DOMAIN_ALIAS_RID_USERS, 0, 0, 0, 0, 0, 0, &users));
    EXPECT_EQ(GetLengthSid(admins), 16u);
    EXPECT_TRUE(IsValidSid(admins));
    EXPECT_TRUE(EqualSid(groups->Groups[0].Sid, users));
    EXPECT_TRUE(EqualSid(groups->Groups[1].Sid, admins));
    EXPECT_FALSE(EqualSid(users, admins));
    // Masked, since a group may carry other attribute bits besides the enabled one.
    EXPECT_EQ(groups->Groups[1].Attributes & SE_GROUP_ENABLED, SE_GROUP_ENABLED);
    EXPECT_EQ(FreeSid(admins), nullptr);
    FreeSid(users);
    EXPECT_TRUE(CloseHandle(token));
}

TEST_F(Security, GroupsSetByTheTestIncludingDenyOnly) {
    ASSERT_TRUE(plat::SetTokenGroups({{"S-1-1-0", SE_GROUP_ENABLED},
                                      {"S-1-5-21-1-2-3-1001", SE_GROUP_ENABLED},
                                      {"S-1-5-32-544", SE_GROUP_USE_FOR_DENY_ONLY}}));
    EXPECT_FALSE(plat::SetTokenGroups({{"S-1-5-x", 0}}));  // refused, groups kept
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    std::vector<BYTE> buffer = ReadGroups(token);
    // A SID takes 8 bytes plus 4 for each sub-authority: one gives 12, five give 28 and two give
    // 16. With the header and three entries the total is 112.
    EXPECT_EQ(buffer.size(), 8u + 3 * 16 + 12 + 28 + 16);
    auto* groups = reinterpret_cast<TOKEN_GROUPS*>(buffer.data());
    ASSERT_EQ(groups->GroupCount, 3u);
    EXPECT_EQ(GetLengthSid(groups->Groups[1].Sid), 28u);
    PSID admins = nullptr;
    ASSERT_TRUE(AllocateAndInitializeSid(&kNt, 2, SECURITY_BUILTIN_DOMAIN_RID,
                                         DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &admins));
    EXPECT_TRUE(EqualSid(groups->Groups[2].Sid, admins));
    // Compared whole rather than masked, so the enabled bit must be absent as well.
    EXPECT_EQ(groups->Groups[2].Attributes, SE_GROUP_USE_FOR_DENY_ONLY);
    FreeSid(admins);

    // A buffer one byte short gets nothing but the needed length.
    std::vector<BYTE> shortBuffer(buffer.size() - 1, 0xAB);
    DWORD needed = 0;
    EXPECT_FALSE(GetTokenInformation(token, TokenGroups, shortBuffer.data(),
                                     static_cast<DWORD>(shortBuffer.size()), &needed));
    EXPECT_EQ(needed, buffer.size());
    EXPECT_EQ(shortBuffer[0], 0xAB);
    CloseHandle(token);
}

TEST_F(Security, TokenAccessAndHandlesAreChecked) {
    HANDLE token = nullptr;
    // This handle is valid but lacks TOKEN_QUERY, so even the size query ends in access denied
    // rather than insufficient buffer.
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), 0x0001 /* TOKEN_ASSIGN_PRIMARY */, &token));
    DWORD needed = 0;
    EXPECT_FALSE(GetTokenInformation(token, TokenGroups, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    CloseHandle(token);
    // The same value after closing must give a different error, invalid handle.
    EXPECT_FALSE(GetTokenInformation(token, TokenGroups, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    // A thread handle is not accepted where a process handle is required.
    EXPECT_FALSE(OpenProcessToken(GetCurrentThread(), TOKEN_READ, &token));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    PSID sid = nullptr;
    // Eight sub-authorities are the most this call takes, so nine are refused.
    EXPECT_FALSE(AllocateAndInitializeSid(&kNt, 9, 0, 0, 0, 0, 0, 0, 0, 0, &sid));
    EXPECT_FALSE(IsValidSid(nullptr));
}

}  // namespace

// Covers the states a group can be in: enabled, deny only, held without being enabled, and absent.
// Only the first counts as membership.
TEST_F(Security, MembershipIsAnEnabledGroupOfTheCallersToken) {
    ASSERT_TRUE(plat::SetTokenGroups({{"S-1-5-32-545", SE_GROUP_ENABLED},
                                      {"S-1-5-32-544", SE_GROUP_USE_FOR_DENY_ONLY},
                                      {"S-1-5-32-547", 0}}));
    struct Case {
        // The last part of the SID; 547 builds S-1-5-32-547, the third group set above.
        DWORD rid;
        BOOL member;
    } const cases[] = {
        {DOMAIN_ALIAS_RID_USERS, TRUE},
        {DOMAIN_ALIAS_RID_ADMINS, FALSE},  // for deny only
        {547, FALSE},                      // held but not enabled
        {548, FALSE},                      // not held
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rid);
        PSID sid = nullptr;
        ASSERT_TRUE(AllocateAndInitializeSid(&kNt, 2, SECURITY_BUILTIN_DOMAIN_RID, c.rid, 0, 0, 0,
                                             0, 0, 0, &sid));
        // Neither TRUE nor FALSE, so a call that succeeds without storing an answer fails the
        // comparison.
        BOOL member = 2;
        // Success only means the question was answered; a non-member also gets TRUE here, with the
        // answer in the last argument. The null token stands for the caller's own.
        EXPECT_TRUE(CheckTokenMembership(nullptr, sid, &member));
        EXPECT_EQ(member, c.member);
        FreeSid(sid);
    }
    // The process's token is a primary one, which the call does not take.
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    PSID users = nullptr;
    ASSERT_TRUE(AllocateAndInitializeSid(&kNt, 2, SECURITY_BUILTIN_DOMAIN_RID,
                                         DOMAIN_ALIAS_RID_USERS, 0, 0, 0, 0, 0, 0, &users));
    BOOL member = FALSE;
    EXPECT_FALSE(CheckTokenMembership(token, users, &member));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_IMPERSONATION_TOKEN));
    // With nowhere to store the answer, the call has to fail.
    EXPECT_FALSE(CheckTokenMembership(nullptr, users, nullptr));
    CloseHandle(token);
    FreeSid(users);
}
