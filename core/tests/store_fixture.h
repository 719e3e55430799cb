// A machine with the printer "Office" of the sample model, as the stores of printer data and
// per-user settings meet it: the model's files, its configuration file and the resource module
// in the driver folder, the library's module handle naming that folder, its locks created and the
// model opened through the spooler.
#pragma once

#include <windows.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "build_paths.h"
#include "core/model/model_file.h"
#include "core/services/flavour.h"
#include "core/services/sys_locks.h"
#include "core/settings/settings_access.h"
#include "core/settings/typed_values.h"
#include "core/storage/chunked_data.h"
#include "core/storage/printer_id.h"
#include "core/storage/user_store.h"
#include "printer_fixture.h"

// Builds the machine for each test and gives tests direct access to what the stores leave behind.
// SetUp works in a fixed order: files into the driver folder, the resource module loaded from
// there, locks and module handle, and last the model, opened on the printer that PrinterTest
// supplies. TearDown releases in the opposite direction. The registry helpers use plain Win32
// calls instead of the store's functions, so a test can check or prepare stored bytes
// independently; the record helpers read and write single settings by their ddmid.
class StoreTest : public PrinterTest {
  protected:
    void SetUp() override {
        PrinterTest::SetUp();
        // File names are appended directly, so kDriverFolder has to end with a separator.
        const std::u16string folder(plat::kDriverFolder);
        for (const char* name : {"P5000X1.DDD", "VQBASE.DDD", "P5000X1R.DLL", "VQBASE.cfg"})
            Install(std::string(VQ_SAMPLE_MODEL_DIR) + "/" + name, folder + plat::FromUtf8(name));
        Install(std::string(VQ_LIBRARY_DIR) + "/vqprnres.xrs", folder + u"vqprnres.xrs");
        Install(std::string(VQ_LIBRARY_DIR) + "/" + VQ_OWN_STRINGS, folder + u"vqdriver.dll");
        // Loaded as a data file: its resources can be read, but none of its code runs.
        module_ =
            LoadLibraryExW((folder + u"vqdriver.dll").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(module_, nullptr);
        Sys_InitAllLocks();
        Sys_SetModuleHandle(module_);
        model_ = Ddd_OpenModel(printer_);
        ASSERT_NE(model_, nullptr);
    }
    void TearDown() override {
        // TearDown also runs when an ASSERT has ended SetUp early, so the model and the module may
        // still be null here.
        if (model_) Ddd_CloseModel(model_);
        // Cleared before FreeLibrary, so that the library does not keep a handle to an unloaded
        // module.
        Sys_SetModuleHandle(nullptr);
        if (module_) FreeLibrary(module_);
        PrinterTest::TearDown();
    }
    static void Install(const std::string& host, const std::u16string& path) {
        DWORD error = 0;
        // A failed ASSERT leaves only this function. SetUp goes on with the next file, but the
        // failure is recorded and the test body is skipped.
        ASSERT_TRUE(plat::InstallModule(host, path, &error)) << host << " " << error;
    }

    // The text form of the printer's identifier; empty when it has none.
    std::u16string PrnIdText(HANDLE printer = nullptr) const {
        BYTE id[kPrnIdBytes];
        if (!Usr_ReadPrnId(printer ? printer : printer_, id)) return u"";
        WCHAR text[kPrnIdTextChars];
        Usr_FormatPrnIdHex(id, text, kPrnIdTextChars);
        return text;
    }
    // The printer's per-user key below HKEY_CURRENT_USER (the sample model's prefix).
    std::u16string UserKey(HANDLE printer = nullptr) const {
        // The identifier is read anew on each call. While the printer has none, the path ends
        // after "Users\\" and names no printer's key.
        return u"Software\\VQ\\Users\\" + PrnIdText(printer);
    }
    // A value of the current user's hive; false when there is none.
    static bool UserValue(const std::u16string& key, const WCHAR* name, std::vector<BYTE>* bytes,
                          DWORD* type = nullptr) {
        HKEY k = nullptr;
        // When the key is missing, bytes and type keep what the caller had in them.
        if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
            return false;
        DWORD t = 0, size = 0;
        // The first query fetches only the type and the size; the second reads the data into a
        // buffer of that size.
        bool found = RegQueryValueExW(k, name, nullptr, &t, nullptr, &size) == ERROR_SUCCESS;
        bytes->assign(size, 0);
        found =
            found && RegQueryValueExW(k, name, nullptr, &t, bytes->data(), &size) == ERROR_SUCCESS;
        RegCloseKey(k);
        if (type) *type = t;
        return found;
    }
    static bool KeyExists(const std::u16string& key) {
        HKEY k = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
            return false;
        RegCloseKey(k);
        return true;
    }
    static void SetUserValue(const std::u16string& key, const WCHAR* name, DWORD type,
                             const std::vector<BYTE>& bytes) {
        HKEY k = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &k, nullptr),
                  ERROR_SUCCESS);
        // The bytes are stored as given, so a text value must bring its own terminator, as {'x',
        // 0, 0, 0} does for "x".
        ASSERT_EQ(RegSetValueExW(k, name, 0, type, bytes.data(), static_cast<DWORD>(bytes.size())),
                  ERROR_SUCCESS);
        RegCloseKey(k);
    }

    // Settings of a caller's PrinterDataRecord.
    static LONG Int(std::vector<BYTE> record, WORD ddmid) {
        // The record is a copy, so the caller's bytes stay as they are.
        LONG value = -1;
        EXPECT_EQ(Ddm_GetInt(ddmid, nullptr, record.data(), &value), 1) << std::hex << ddmid;
        return value;
    }
    static std::u16string Text(std::vector<BYTE> record, WORD ddmid) {
        WORD type = 0;
        LONG length = 0;
        ULONGLONG slot = 0;
        if (Ddm_GetValue(ddmid, nullptr, record.data(), &type, &length, &slot) != kDdmOk)
            return u"<unreadable>";
        const WCHAR* text = nullptr;
        // For a text the slot holds a pointer, not characters. It may lead into the copied record,
        // which still exists while the returned string is built.
        std::memcpy(&text, &slot, sizeof text);
        return text;
    }
    static void SetText(std::vector<BYTE>& record, WORD ddmid, const WCHAR* text) {
        // The length is in bytes with the terminator, 8 for "abc", and the value passed is the
        // address of the pointer.
        ASSERT_EQ(Ddm_SetValue(ddmid, nullptr, record.data(), 6, (lstrlenW(text) + 1) * 2, &text),
                  kDdmOk)
            << std::hex << ddmid;
    }
    static void SetInt(std::vector<BYTE>& record, WORD ddmid, WORD type, LONG value) {
        ULONGLONG slot = 0;
        // Fills four of the slot's eight bytes and leaves the others zero, so a negative value is
        // not sign-extended to 64 bits.
        std::memcpy(&slot, &value, sizeof value);
        ASSERT_EQ(Ddm_SetValue(ddmid, nullptr, record.data(), type, Ddm_ValueSize(&slot, type, -1),
                               &slot),
                  kDdmOk)
            << std::hex << ddmid;
    }

    HMODULE module_ = nullptr;
    // Owned by the fixture: tests pass it on, and TearDown closes it.
    ModelHandle* model_ = nullptr;
};
