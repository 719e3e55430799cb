// Two processes on one machine root, each of them a user working with the same printer at the
// same time: the test program starts itself again as the second process (running only
// StoreChildProcess.Run), and afterwards each user finds his own settings and device record.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "child_process.h"
#include "core/model/model_file.h"
#include "core/storage/device_blobs.h"
#include "core/storage/printer_record.h"
#include "core/storage/user_setting_store.h"
#include "plat/le_bytes.h"
#include "store_fixture.h"

namespace {

constexpr int kRounds = 25;

std::u16string Name(const std::u16string& user, int round) {
    return user + u"-" + plat::FromUtf8(std::to_string(round));
}

// One round of a user at his property sheet: the record loaded, his name changed and saved to
// his own store and the printer, and his device record kept per user.
void Round(HANDLE printer, ModelHandle* model, const std::u16string& user, int round) {
    std::vector<BYTE> record(kPrinterDataRecordSize);
    ASSERT_EQ(Prd_LoadPrinterData(printer, record.data(), model), 1);
    const std::u16string name = Name(user, round);
    const WCHAR* text = name.c_str();
    ASSERT_EQ(Ddm_SetValue(setting::kStoredUserName, nullptr, record.data(), kDdmText,
                           static_cast<LONG>((name.size() + 1) * 2), &text),
              kDdmOk);
    BYTE usi[kUserSettingInfoSize];
    ASSERT_EQ(Usr_BuildUserSettingInfo(printer, model, record.data(), usi), 1);
    ASSERT_EQ(Usr_SaveUserSettingInfo(printer, model, usi, kUsiWhole), 1);
    ASSERT_EQ(Prd_SavePrinterData(printer, record.data(), model, 1), 1);
    std::vector<BYTE> device(kDeviceRecordSize, static_cast<BYTE>(round));
    le::Store16(device.data(), 0x5110);
    device[2] = static_cast<BYTE>(user[0]);
    ASSERT_EQ(Prd_StoreNDevBlob(printer, model, kStorePerUser, nullptr, 0, device.data(),
                                kDeviceRecordSize),
              1);
}

}  // namespace

// The second process: Bob, on the machine the first one set up.
TEST(StoreChildProcess, Run) {
    const char* root = std::getenv("VQ_MACHINE_ROOT");
    if (TestChildMode().empty() || !root) GTEST_SKIP() << "runs as a second process";
    plat::SetMachineRoot(root);
    plat::SetCurrentUser(u"bob");
    const std::u16string folder(plat::kDriverFolder);
    HMODULE own =
        LoadLibraryExW((folder + u"vqdriver.dll").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(own, nullptr);
    Sys_InitAllLocks();
    Sys_SetModuleHandle(own);
    HANDLE printer = nullptr;
    std::u16string name = u"Office";
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer, &all));
    ModelHandle* model = Ddd_OpenModel(printer);
    ASSERT_NE(model, nullptr);
    TellParent("ready");
    for (int round = 0; round < kRounds; ++round)
        Round(printer, model, u"bob", round);
    Ddd_CloseModel(model);
    ClosePrinter(printer);
}

class TwoProcesses : public StoreTest {};

TEST_F(TwoProcesses, NeitherUserLosesTheOthersSettings) {
    // The printer has its identifier from its initialisation, as every installed printer does.
    BYTE id[kPrnIdBytes];
    ASSERT_EQ(Usr_EnsurePrnId(printer_, id), 1);
    plat::SetCurrentUser(u"alice");
    ChildProcess child("StoreChildProcess.Run", Root());
    ASSERT_TRUE(child.Started());
    // Alice works once Bob has his printer and model open and starts his rounds.
    EXPECT_TRUE(child.ReadLine() == "ready");
    for (int round = 0; round < kRounds; ++round)
        Round(printer_, model_, u"alice", round);
    const int status = child.Wait();
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    for (const std::u16string user : {u"alice", u"bob"}) {
        plat::SetCurrentUser(user);
        std::vector<BYTE> record(kPrinterDataRecordSize);
        ASSERT_EQ(Prd_LoadPrinterData(printer_, record.data(), model_), 1);
        EXPECT_EQ(Text(record, setting::kStoredUserName), Name(user, kRounds - 1));
        std::vector<BYTE> device(kDeviceRecordSize);
        ASSERT_EQ(Prd_LoadNDevBlob(printer_, model_, kStorePerUser, nullptr, device.data()), 1);
        EXPECT_EQ(device[2], static_cast<BYTE>(user[0]));
        EXPECT_EQ(device[3], kRounds - 1);
    }
    // The printer's copy carries neither user's name.
    std::vector<BYTE> stored(kPrinterDataRecordSize);
    DWORD length = kPrinterDataRecordSize;
    ASSERT_EQ(Prd_ReadIndexedData(printer_, kPrdPrinterData, stored.data(), &length), 1);
    EXPECT_EQ(Text(stored, setting::kStoredUserName), u"");
}
