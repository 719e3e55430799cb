// The administrator check over the token's groups: where Administrators stands in the list,
// groups that only deny access, look-alike SIDs and group lists too long for the first buffer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <windows.h>

#include "core/services/admin_check.h"
#include "machine_test.h"
#include "plat/script.h"

namespace {

constexpr DWORD kEnabled = SE_GROUP_MANDATORY | SE_GROUP_ENABLED_BY_DEFAULT | SE_GROUP_ENABLED;

using AdminCheck = MachineTest;

TEST_F(AdminCheck, AdministratorsGroupThatCountsForAccess) {
    struct Case {
        const char* what;
        std::vector<plat::TokenGroup> groups;
        int admin;
    };
    std::vector<plat::TokenGroup> many;
    for (int i = 0; i < 60; ++i)  // about 2 KB of groups before the one that matters
        many.push_back(
            {"S-1-5-21-1004336348-1177238915-682003330-" + std::to_string(1000 + i), kEnabled});
    many.push_back({"S-1-5-32-544", kEnabled});
    const Case cases[] = {
        {"users and administrators", {{"S-1-5-32-545", kEnabled}, {"S-1-5-32-544", kEnabled}}, 1},
        {"administrators not enabled", {{"S-1-5-32-544", SE_GROUP_MANDATORY}}, 1},
        {"users only", {{"S-1-5-32-545", kEnabled}}, 0},
        {"no groups", {}, 0},
        {"deny-only administrators",
         {{"S-1-5-32-545", kEnabled}, {"S-1-5-32-544", SE_GROUP_USE_FOR_DENY_ONLY}},
         0},
        {"look-alikes",
         {{"S-1-5-21-544", kEnabled}, {"S-1-5-32-544-1", kEnabled}, {"S-1-1-32-544", kEnabled}},
         0},
        {"past the first buffer", many, 1},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(plat::SetTokenGroups(c.groups)) << c.what;
        EXPECT_EQ(Sys_IsUserAdmin(), c.admin) << c.what;
    }
}

}  // namespace
