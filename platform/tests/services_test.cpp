// The service table, global atoms, events created with an access list, named mutex opens,
// top-level windows found by class and the size of a mapped view: what a client of each gets
// back, with the error codes the driver checks.
#include <windows.h>

#include <cstring>
#include <string>

#include "machine_test.h"
#include "plat/services.h"

namespace {

// Each test plays a client: it sets up a named object, reaches it again by name or handle, and
// compares the result or the last error. GetLastError is read directly after the call it belongs
// to, since another call may replace the code. Service and impersonation calls are also logged by
// the platform layer, and the tests compare those logs by length and position, so adding such a
// call to a test shifts the expected numbers.
class Services : public MachineTest {};

TEST_F(Services, AServiceOpensForTheAccessItsManagerAllows) {
    plat::InstallService(u"Spooler Helper", 1234);
    SC_HANDLE none =
        OpenSCManagerW(nullptr, SERVICES_ACTIVE_DATABASEW, SC_MANAGER_ENUMERATE_SERVICE);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(OpenServiceW(none, u"Spooler Helper", SERVICE_QUERY_STATUS), nullptr);
    EXPECT_EQ(GetLastError(), DWORD{ERROR_ACCESS_DENIED});
    CloseServiceHandle(none);
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(OpenServiceW(manager, u"Missing", SERVICE_QUERY_STATUS), nullptr);
    EXPECT_EQ(GetLastError(), DWORD{ERROR_SERVICE_DOES_NOT_EXIST});
    // The lower-case spelling finds the service installed as "Spooler Helper".
    SC_HANDLE service = OpenServiceW(manager, u"spooler helper", SERVICE_QUERY_STATUS);
    ASSERT_NE(service, nullptr);
    SERVICE_STATUS_PROCESS status{};
    DWORD needed = 0;
    ASSERT_TRUE(QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO,
                                     reinterpret_cast<LPBYTE>(&status), sizeof status, &needed));
    EXPECT_EQ(status.dwCurrentState, SERVICE_RUNNING);
    EXPECT_EQ(status.dwProcessId, 1234u);
    SERVICE_STATUS brief{};
    EXPECT_TRUE(QueryServiceStatus(service, &brief));
    EXPECT_EQ(brief.dwCurrentState, SERVICE_RUNNING);
    // A handle without status access is refused the query.
    SC_HANDLE blind = OpenServiceW(manager, u"Spooler Helper", 0);
    // Opening with no access rights is allowed; the refusal comes only at the query.
    EXPECT_FALSE(QueryServiceStatus(blind, &brief));
    EXPECT_EQ(GetLastError(), DWORD{ERROR_ACCESS_DENIED});
    CloseServiceHandle(blind);
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
    auto calls = plat::ServiceCalls();
    // Two manager opens and four service opens, the refused ones included; queries and closes
    // leave no entry.
    ASSERT_EQ(calls.size(), 6u);
    // A null database name is logged as the default one. The trailing numbers are the access asked
    // for: 1 is SC_MANAGER_CONNECT, and 4 below is SERVICE_QUERY_STATUS. The service name is
    // logged as the caller spelled it.
    EXPECT_EQ(calls[2], "OpenSCManagerW ServicesActive 1");
    EXPECT_EQ(calls[4], "OpenServiceW spooler helper 4");
}

TEST_F(Services, AtomsAreCountedPerAddAndFoundWithoutCase) {
    ATOM a = GlobalAddAtomW(u"Office Printer");
    // Atoms made from strings start at 0xC000; lower values are integer atoms.
    ASSERT_GE(a, 0xC000);
    EXPECT_EQ(GlobalAddAtomW(u"OFFICE printer"), a);
    EXPECT_EQ(GlobalFindAtomW(u"office printer"), a);
    WCHAR name[8] = {};
    // A buffer of 8 holds 7 characters and the terminator, so the name is cut after "Office " with
    // its space. The spelling is that of the first add.
    EXPECT_EQ(GlobalGetAtomNameW(a, name, 8), 7u);
    EXPECT_EQ(std::u16string(name), u"Office ");
    // Zero means success here. Two adds need two deletes, so the atom still exists after the
    // first, and a third delete fails by returning the atom itself.
    EXPECT_EQ(GlobalDeleteAtom(a), 0);
    EXPECT_EQ(plat::GlobalAtomCount(), 1u);
    EXPECT_EQ(GlobalDeleteAtom(a), 0);
    EXPECT_EQ(plat::GlobalAtomCount(), 0u);
    EXPECT_EQ(GlobalDeleteAtom(a), a);
    EXPECT_EQ(GlobalAddAtomW(u""), 0);
}

TEST_F(Services, AnEventWithAnAccessListOpensOnlyForWhatItGrants) {
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID system = nullptr;
    ASSERT_TRUE(
        AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &system));
    // An access list must be aligned to 4 bytes. The 64 bytes are ample: the header takes 8, and
    // the single entry with its 12-byte SID takes 20.
    alignas(4) BYTE aclBytes[64] = {};
    auto* acl = reinterpret_cast<PACL>(aclBytes);
    ASSERT_TRUE(InitializeAcl(acl, sizeof aclBytes, ACL_REVISION));
    ASSERT_TRUE(AddAccessAllowedAce(acl, ACL_REVISION, SYNCHRONIZE | EVENT_MODIFY_STATE, system));
    EXPECT_EQ(acl->AceCount, 1);
    SECURITY_DESCRIPTOR descriptor{};
    ASSERT_TRUE(InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION));
    // The descriptor stores a pointer to the list, not a copy, so both must stay alive until the
    // event is created.
    ASSERT_TRUE(SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE));
    SECURITY_ATTRIBUTES attributes{sizeof attributes, &descriptor, FALSE};
    HANDLE event = CreateEventW(&attributes, FALSE, FALSE, u"Guarded");
    ASSERT_NE(event, nullptr);
    // Asks for more rights than the list grants, so the whole open fails; the open below asks for
    // one granted right and succeeds.
    EXPECT_EQ(OpenEventW(EVENT_ALL_ACCESS, FALSE, u"Guarded"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD{ERROR_ACCESS_DENIED});
    HANDLE opened = OpenEventW(EVENT_MODIFY_STATE, FALSE, u"Guarded");
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(SetEvent(opened));
    // Waiting on the first handle sees the signal set through the second, which proves that both
    // lead to one event. The zero timeout keeps a failure from blocking.
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    // A second create finds the name taken.
    HANDLE again = CreateEventW(nullptr, FALSE, FALSE, u"Guarded");
    EXPECT_EQ(GetLastError(), DWORD{ERROR_ALREADY_EXISTS});
    CloseHandle(again);
    CloseHandle(opened);
    CloseHandle(event);
    FreeSid(system);
}

TEST_F(Services, NamedMutexesOpenByName) {
    EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, u"Shared List"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD{ERROR_FILE_NOT_FOUND});
    HANDLE mutex = CreateMutexW(nullptr, FALSE, u"Shared List");
    HANDLE opened = OpenMutexW(SYNCHRONIZE, FALSE, u"Shared List");
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(WaitForSingleObject(opened, 0), WAIT_OBJECT_0);
    // Ownership belongs to the thread, not the handle, so a mutex taken through one handle can be
    // released through the other.
    EXPECT_TRUE(ReleaseMutex(mutex));
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, u"Not A Mutex");
    // The name exists but belongs to an event, so opening it as a mutex must fail.
    EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, u"Not A Mutex"), nullptr);
    CloseHandle(event);
    CloseHandle(opened);
    CloseHandle(mutex);
}

TEST_F(Services, AViewTellsItsSizeInWholePages) {
    // Backed by the paging file rather than a file on disk; only 24 bytes are asked for.
    HANDLE mapping =
        CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 24, u"Small List");
    ASSERT_NE(mapping, nullptr);
    // A length of 0 maps everything from the offset to the end of the mapping.
    auto* view = static_cast<BYTE*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
    ASSERT_NE(view, nullptr);
    MEMORY_BASIC_INFORMATION info{};
    // Queries an address inside the view. The region is counted from the start of its page, so the
    // 8 bytes are not taken off and the 24 round up to 4096.
    ASSERT_EQ(VirtualQuery(view + 8, &info, sizeof info), sizeof info);
    EXPECT_EQ(info.AllocationBase, view);
    EXPECT_EQ(info.RegionSize, 4096u);
    EXPECT_EQ(info.Type, MEM_MAPPED);
    UnmapViewOfFile(view);
    EXPECT_EQ(VirtualQuery(view, &info, sizeof info), 0u);
    CloseHandle(mapping);
}

TEST_F(Services, ImpersonationCallsAreRecordedInOrder) {
    // The returned token is what ImpersonatePrinterClient needs to resume the client's identity,
    // so reverting has to come first.
    HANDLE token = RevertToPrinterSelf();
    ASSERT_NE(token, nullptr);
    EXPECT_TRUE(ImpersonatePrinterClient(token));
    auto calls = plat::ImpersonationCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], "RevertToPrinterSelf");
    EXPECT_EQ(calls[1], "ImpersonatePrinterClient");
}

}  // namespace
