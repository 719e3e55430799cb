// The printer-id value names a key under HKEY_CURRENT_USER, so it is trusted only when it is
// exactly the text this driver builds for the printer: anything else in the printer's data
// (written by another program or an older driver) could steer the key anywhere in the user's
// hive. The SNMP community is a password of the printer: this platform offers no per-user
// protection of data, so it is never written to the user's key.
#include "ui/sheet/status_tool.h"

#include <cstring>
#include <string>
#include <string_view>

#include "core/model/model_file.h"
#include "core/model/model_queries.h"
#include "core/services/capability_bits.h"
#include "core/services/sys_locks.h"
#include "core/settings/settings_access.h"
#include "core/storage/printer_id.h"
#include "core/storage/spooler_info.h"
#include "ui/base/ui_utilities.h"
#include "ui/sheet/sheet_queries.h"
#include "ui/sheet/sheet_state.h"

namespace {

constexpr UINT kPrinterIdNameString = 5323;
constexpr UINT kStatusKeyString = 5324;
constexpr UINT kPollingString = 5325;
constexpr UINT kProgramString = 5326;
constexpr UINT kLaunchFailedMessage = 5327;
constexpr int kWarningCaption = 265;
constexpr int kResourceNameChars = 33;  // at most 32 characters
constexpr int kPollingChars = 12;       // at most 11 characters
constexpr int kDataFileEntry = 20;
constexpr int kSecondFileEntry = 8;
constexpr int kUserKeyPrefix = 1;
constexpr WORD kDeviceAddressSetting = 8209;
constexpr WORD kStatusToolSetting = 5199;
constexpr DWORD kCapNoStatusTool = kCapabilityBitForm + 50;
constexpr std::u16string_view kHelpTopic = u",1300";

// `chars` counts the terminator; LoadStringW cuts a longer resource to fit. An empty string counts
// as a failure, the same as a missing one.
bool LoadName(UINT id, WCHAR* text, int chars) {
    return LoadStringW(Sys_GetResourceModule(), id, text, chars) > 0;
}

// GPTR zeroes the block, so the extra character is already the terminator and only the text itself
// is copied. An empty text gives a one-character block, not null. The block belongs to the caller,
// who releases it with GlobalFree.
WCHAR* NewText(std::u16string_view text) {
    auto* block = static_cast<WCHAR*>(GlobalAlloc(GPTR, (text.size() + 1) * sizeof(WCHAR)));
    if (block) std::memcpy(block, text.data(), text.size() * sizeof(WCHAR));
    return block;
}

// The text this driver builds for the printer: the model's per-printer key prefix and the PRNID
// digits. With `create` a printer without a PRNID gets one; without it nothing is stored.
bool BuildPrinterId(HANDLE printer, ModelHandle* model, bool create, std::u16string* text) {
    // On failure `*text` keeps its old content. The order matters with `create`: the PRNID is
    // ensured first, so it can be stored even if the prefix then cannot be read.
    BYTE id[kPrnIdBytes] = {};
    if (!(create ? Usr_EnsurePrnId(printer, id) : Usr_ReadPrnId(printer, id))) return false;
    WCHAR digits[kPrinterIdHexChars] = {};
    // kPrinterIdHexChars includes the terminator. A shorter text is refused, because an incomplete
    // number could no longer tell two printers apart.
    if (!Usr_FormatPrnIdHex(id, digits, kPrinterIdHexChars) ||
        std::u16string_view(digits).size() != kPrinterIdHexChars - 1)
        return false;
    // A null model yields no prefix and so no id. The prefix is joined into `*text` before its
    // block is released.
    WCHAR* prefix = nullptr;
    const bool read =
        model && Ddd_GetRegistryKeyPath(model->model, kUserKeyPrefix, &prefix) == kDddOk && prefix;
    if (read) *text = std::u16string(prefix) + digits;
    Ddd_FreeBlock(prefix);
    return read;
}

// The printer-id value when it is the driver's own, without creating anything.
bool ReadOwnPrinterId(HANDLE printer, ModelHandle* model, WCHAR* buffer) {
    // The read fills `buffer` before the comparison, so after a false answer it may still hold
    // text that is not the driver's. Callers use the buffer only on true, or let
    // Dev_CreatePrinterIdValue overwrite it.
    return Dev_ReadPrinterIdValue(printer, buffer) && Dev_IsOwnPrinterId(printer, model, buffer);
}

// An open key of the status tool under HKEY_CURRENT_USER, made when missing.
class StatusKey {
  public:
    // Finds the driver's own id or creates one, turns it into a path and opens that key. A failure
    // at any step leaves `key_` null, which is the only error report, so callers must test get()
    // before using the key.
    StatusKey(HANDLE printer, ModelHandle* model) {
        WCHAR id[kPrinterIdBytes / sizeof(WCHAR)] = {};
        if (!ReadOwnPrinterId(printer, model, id) && !Dev_CreatePrinterIdValue(printer, model, id))
            return;
        WCHAR path[MAX_PATH] = {};
        if (!Dev_BuildStatusToolKeyPath(id, path)) return;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_ALL_ACCESS, &key_) == ERROR_SUCCESS)
            return;
        // RegCreateKeyExW also creates missing parent keys on the path. Resetting `key_` after
        // each failed call keeps the destructor from closing a handle that was never opened.
        key_ = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_,
                            nullptr) != ERROR_SUCCESS)
            key_ = nullptr;
    }
    ~StatusKey() {
        if (key_) RegCloseKey(key_);
    }
    // Copying is ruled out because two objects holding one handle would close it twice.
    StatusKey(const StatusKey&) = delete;
    StatusKey& operator=(const StatusKey&) = delete;
    HKEY get() const { return key_; }

  private:
    HKEY key_ = nullptr;
};

bool SetText(HKEY key, const WCHAR* name, const WCHAR* text) {
    // A null text counts as success and writes nothing, so a value already in the key stays as it
    // was. This lets a registration with absent parts still be written.
    if (!text) return true;
    // The registry expects the size of a REG_SZ value in bytes with the terminator: "abc" gives (3
    // + 1) * 2 = 8.
    const DWORD bytes = static_cast<DWORD>((std::u16string_view(text).size() + 1) * sizeof(WCHAR));
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), bytes) ==
           ERROR_SUCCESS;
}

bool SetNumber(HKEY key, const WCHAR* name, DWORD value) {
    return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                          sizeof value) == ERROR_SUCCESS;
}

// The counter of open sheets; 0 when it cannot be read.
LONG ReadCounter(HANDLE printer) {
    BYTE* value = nullptr;
    LONG counter = 0;
    // An absent id, key or value all end as 0, so a first use starts counting from zero. The block
    // comes from Dev_ReadHkcuValue and is released here.
    if (Dev_ReadStatusToolValue(printer, &value, u"ReferenceCounter") == kHkcuRead && value)
        std::memcpy(&counter, value, sizeof counter);
    if (value) GlobalFree(value);
    return counter;
}

// A text of the model's file list, kept only when it is a file name alone.
WCHAR* ModelFileName(ModelHandle* model, int entry) {
    // The answer is a separate copy because the model's text is released before returning. Null
    // stands for a missing, empty or refused name. The test for ".." matches anywhere, so "a..b"
    // is refused too. `model` must not be null.
    WCHAR* text = nullptr;
    WCHAR* copy = nullptr;
    if (Ddd_GetModelString(model->model, entry, &text) == kDddOk && text && text[0]) {
        const std::u16string_view name(text);
        if (name.find_first_of(u"\\/:") == std::u16string_view::npos &&
            name.find(u"..") == std::u16string_view::npos)
            copy = NewText(name);
    }
    Ddd_FreeBlock(text);
    return copy;
}

}  // namespace

// `text` needs room for kPrinterIdHexChars characters and becomes empty before anything can fail.
// The result is the digits alone, without the key prefix that BuildPrinterId adds.
int Dev_FormatPrinterId(HANDLE printer, WCHAR* text) {
    if (!text) return 0;
    text[0] = 0;
    BYTE id[kPrnIdBytes] = {};
    if (!Usr_EnsurePrnId(printer, id)) return 0;
    return Usr_FormatPrnIdHex(id, text, kPrinterIdHexChars) ? 1 : 0;
}

// The expected text is rebuilt from the printer and compared whole, case included. Passing false
// for `create` keeps the check free of side effects: a printer without a PRNID simply has no own
// id.
int Dev_IsOwnPrinterId(HANDLE printer, ModelHandle* model, const WCHAR* text) {
    std::u16string own;
    return text && BuildPrinterId(printer, model, false, &own) && own == text ? 1 : 0;
}

// `text` must have room for MAX_PATH characters, terminator included, since any id below that
// length is copied into it. It is filled only after the value has been stored in the printer's
// data.
int Dev_CreatePrinterIdValue(HANDLE printer, ModelHandle* model, WCHAR* text) {
    if (!text || !model) return 0;
    BYTE* info = Prd_GetPrinterInfo(printer, 5);
    if (!info) return 0;
    HANDLE own = nullptr;
    // SetPrinterDataW needs administer access, which the caller's handle may not have, so the
    // printer is opened again by name with full rights. A user without those rights gets 0 here.
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    const BOOL opened =
        OpenPrinterW(reinterpret_cast<PRINTER_INFO_5W*>(info)->pPrinterName, &own, &defaults);
    // pPrinterName points into this block, so it can be released only after OpenPrinterW has used
    // it.
    GlobalFree(info);
    if (!opened) return 0;
    // Without a PRNID every printer of the user would share one key: no value then.
    std::u16string id;
    WCHAR name[kResourceNameChars] = {};
    int written = 0;
    if (BuildPrinterId(own, model, true, &id) && id.size() < MAX_PATH &&
        LoadName(kPrinterIdNameString, name, kResourceNameChars) &&
        SetPrinterDataW(own, name, REG_SZ,
                        reinterpret_cast<BYTE*>(const_cast<char16_t*>(id.c_str())),
                        static_cast<DWORD>((id.size() + 1) * sizeof(WCHAR))) == ERROR_SUCCESS) {
        std::memcpy(text, id.c_str(), (id.size() + 1) * sizeof(WCHAR));
        written = 1;
    }
    ClosePrinter(own);
    return written;
}

// `buffer` must hold kPrinterIdBytes bytes. A value that is too long or is not REG_SZ answers 0.
// The text is returned as stored; whether it is the driver's is for Dev_IsOwnPrinterId to decide.
int Dev_ReadPrinterIdValue(HANDLE printer, WCHAR* buffer) {
    if (!buffer) return 0;
    WCHAR name[kResourceNameChars] = {};
    if (!LoadName(kPrinterIdNameString, name, kResourceNameChars)) return 0;
    DWORD type = 0;
    DWORD needed = 0;
    std::memset(buffer, 0, kPrinterIdBytes);
    if (GetPrinterDataW(printer, name, &type, reinterpret_cast<BYTE*>(buffer), kPrinterIdBytes,
                        &needed) != ERROR_SUCCESS ||
        type != REG_SZ)
        return 0;
    // Stored REG_SZ data need not end in a terminator, so the last character is forced to zero.
    buffer[kPrinterIdBytes / sizeof(WCHAR) - 1] = 0;
    return 1;
}

int Dev_BuildStatusToolKeyPath(const WCHAR* printerId, WCHAR* path) {
    if (!printerId || !path) return 0;
    WCHAR key[kResourceNameChars] = {};
    if (!LoadName(kStatusKeyString, key, kResourceNameChars)) return 0;
    const std::u16string full = std::u16string(printerId) + u"\\" + key;
    // `path` holds MAX_PATH (260) characters with the terminator. An id of 226 characters and a
    // key name of 32 make 226 + 1 + 32 = 259, which fits; one more character is refused rather
    // than cut, as a cut path would name another key.
    if (full.size() >= MAX_PATH) return 0;
    std::memcpy(path, full.c_str(), (full.size() + 1) * sizeof(WCHAR));
    return 1;
}

// Answers 0 for bad arguments or no memory, kHkcuMissing when the key or value cannot be read, and
// kHkcuRead on success. Only then are `*buffer` and `*size` set, and the caller releases the block
// with GlobalFree. A null `valueName` reads the key's default value.
int Dev_ReadHkcuValue(BYTE** buffer, DWORD* size, const WCHAR* subKey, const WCHAR* valueName) {
    if (!buffer || !size || !subKey) return 0;
    *buffer = nullptr;
    *size = 0;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, subKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return kHkcuMissing;
    DWORD type = 0;
    DWORD bytes = 0;
    int answer = kHkcuMissing;
    if (RegQueryValueExW(key, valueName, nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS) {
        // The first query gave only the size. An empty value still gets one byte, so a successful
        // read always hands back a block, with size 0.
        auto* block = static_cast<BYTE*>(GlobalAlloc(GPTR, bytes ? bytes : 1));
        if (!block) {
            answer = 0;
        } else if (RegQueryValueExW(key, valueName, nullptr, &type, block, &bytes) ==
                   ERROR_SUCCESS) {
            *buffer = block;
            *size = bytes;
            answer = kHkcuRead;
        } else {
            // The value can grow or vanish between the two queries. The second then fails, and the
            // answer stays kHkcuMissing.
            GlobalFree(block);
        }
    }
    RegCloseKey(key);
    return answer;
}

int Dev_ReadStatusToolValue(HANDLE printer, BYTE** buffer, const WCHAR* valueName) {
    if (!printer || !buffer || !valueName) return 0;
    *buffer = nullptr;
    // The model is needed only to rebuild the expected id, so it is closed before the registry is
    // read. If it cannot be opened the id cannot be confirmed, and the answer is kHkcuNoPrinterId.
    ModelHandle* model = Ddd_OpenModel(printer);
    WCHAR id[kPrinterIdBytes / sizeof(WCHAR)] = {};
    const bool own = ReadOwnPrinterId(printer, model, id);
    if (model) Ddd_CloseModel(model);
    if (!own) return kHkcuNoPrinterId;
    WCHAR path[MAX_PATH] = {};
    if (!Dev_BuildStatusToolKeyPath(id, path)) return kHkcuMissing;
    DWORD size = 0;
    return Dev_ReadHkcuValue(buffer, &size, path, valueName);
}

// Collects the values in memory and writes nothing. Only a null argument or a failed allocation of
// the record answers 0; a part that cannot be read stays null or zero. The caller releases the
// record with Dev_FreeStatusToolRegistration.
int Dev_BuildStatusToolRegistration(HANDLE printer, ModelHandle* model, BYTE* settings,
                                    BYTE* printerData, StatusToolRegistration** registration) {
    if (!registration) return 0;
    *registration = nullptr;
    if (!model) return 0;
    auto* record =
        static_cast<StatusToolRegistration*>(GlobalAlloc(GPTR, sizeof(StatusToolRegistration)));
    if (!record) return 0;
    // The stored count is carried over unchanged; this function does not add a reference.
    record->referenceCounter = static_cast<DWORD>(ReadCounter(printer));
    if (const WCHAR* address = Ddm_GetTypedText(settings, printerData, kDeviceAddressSetting))
        record->deviceAddress = NewText(address);
    // The community (setting 8212) stays out of the record: see the top of the file.
    record->dataFileName = ModelFileName(model, kDataFileEntry);
    record->secondFileName = ModelFileName(model, kSecondFileEntry);
    WCHAR polling[kPollingChars] = {};
    if (LoadName(kPollingString, polling, kPollingChars))
        record->pollingInterval = static_cast<DWORD>(Utl_ReadLeadingNumber(polling));
    // Only the file name goes into the reference, not the folder: a name part "drv.hlp" becomes
    // "drv.hlp,1300". The text is copied before the block it came from is released.
    if (WCHAR* help = Sht_GetDriverHelpFile(printer)) {
        record->helpReference =
            NewText(std::u16string(Utl_FileNamePart(help)) + std::u16string(kHelpTopic));
        GlobalFree(help);
    }
    *registration = record;
    return 1;
}

int Dev_WriteStatusToolRegistration(HANDLE printer, ModelHandle* model,
                                    const StatusToolRegistration* registration) {
    if (!registration) return 0;
    StatusKey key(printer, model);
    if (!key.get()) return 0;
    const StatusToolRegistration& r = *registration;
    // The chain stops at the first failed write and answers 0, but the values written before it
    // stay in the key.
    return SetText(key.get(), u"DeviceAddress", r.deviceAddress) &&
                   SetText(key.get(), u"DataFileName", r.dataFileName) &&
                   SetText(key.get(), u"VantrelFileName", r.secondFileName) &&
                   SetText(key.get(), u"HelpFileID", r.helpReference) &&
                   SetNumber(key.get(), u"PollingInterval", r.pollingInterval) &&
                   SetNumber(key.get(), u"ReferenceCounter", r.referenceCounter)
               ? 1
               : 0;
}

// `type` and `size` go to the registry as given, so they must match `data`. The key, and if
// necessary the printer id, is created on the way.
int Dev_WriteStatusToolValue(HANDLE printer, ModelHandle* model, const void* data, DWORD size,
                             DWORD type, const WCHAR* valueName) {
    if (!data || !valueName) return 0;
    StatusKey key(printer, model);
    return key.get() && RegSetValueExW(key.get(), valueName, 0, type,
                                       static_cast<const BYTE*>(data), size) == ERROR_SUCCESS
               ? 1
               : 0;
}

int Dev_ReleaseStatusToolReference(HANDLE printer, ModelHandle* model) {
    const LONG counter = ReadCounter(printer);
    // The count never drops below zero: 3 becomes 2, while 1, 0 and negative values all become 0.
    // Reading creates nothing, but the write does, so a release without an earlier registration
    // leaves a key with count 0.
    const DWORD next = counter < 2 ? 0 : static_cast<DWORD>(counter - 1);
    return Dev_WriteStatusToolValue(printer, model, &next, sizeof next, REG_DWORD,
                                    u"ReferenceCounter");
}

int Dev_LaunchStatusTool(HANDLE printer, HWND owner, DWORD update) {
    BYTE* info = Prd_GetPrinterInfo(printer, 2);
    if (!info) return 0;
    const WCHAR* printerName = reinterpret_cast<PRINTER_INFO_2W*>(info)->pPrinterName;
    // The name is copied because it lies inside the block released on the next line.
    const std::u16string name(printerName ? printerName : u"");
    GlobalFree(info);
    WCHAR folder[MAX_PATH] = {};
    WCHAR program[kResourceNameChars] = {};
    if (!LoadName(kProgramString, program, kResourceNameChars)) return 0;
    const std::u16string file = std::u16string(program) + u".exe";
    // The program is named by its full path and file type, so the shell neither searches for it
    // nor picks another file of the same name; a quote in the name would end the one argument.
    const bool safe =
        !name.empty() && name.find(u'"') == std::u16string::npos &&
        std::u16string_view(program).find_first_of(u"\\/:.") == std::u16string_view::npos;
    if (safe && Sys_GetDriverFolder(folder, sizeof folder)) {
        std::u16string path(folder);
        // The folder may or may not end in a backslash; both forms give one separator before the
        // file name.
        if (path.empty() || path.back() != u'\\') path += u'\\';
        path += file;
        // The quotes keep a printer name with spaces as one argument: Office Printer with `update`
        // set gives "Office Printer" -u.
        std::u16string parameters = u"\"" + name + u"\"";
        if (update) parameters += u" -u";
        const INT_PTR started = reinterpret_cast<INT_PTR>(
            ShellExecuteW(owner, nullptr, path.c_str(), parameters.c_str(), nullptr, SW_SHOW));
        // ShellExecuteW reports success by a value above 32; lower values are error codes.
        if (started > 32) return 1;
    }
    // Reached when the names were refused, the folder was not found or the start failed, so the
    // user sees the same warning for each. Earlier returns show no message.
    WCHAR* message = nullptr;
    if (Utl_FormatResourceString(nullptr, &message, 0, kLaunchFailedMessage, file.c_str())) {
        Utl_MessageBoxFromResources(owner, kWarningCaption, nullptr, MB_ICONWARNING, kTextGiven,
                                    message);
        GlobalFree(message);
    }
    return 0;
}

int Dev_IsStatusToolEnabled(HWND page) {
    BYTE* settings = nullptr;
    BYTE* printerData = nullptr;
    LONG enabled = 0;
    // The settings must be fetched first, since the later tests read through these pointers. The
    // tool counts as enabled only if the setting can be read and is not zero, and the capability
    // bit overrides even that.
    return Sht_GetWindowSettings(page, &settings, &printerData) &&
                   Ddm_GetInt(kStatusToolSetting, settings, printerData, &enabled) == 1 &&
                   enabled != 0 && !Sht_TestCapability(Sht_GetWindowState(page), kCapNoStatusTool)
               ? 1
               : 0;
}

void Dev_FreeStatusToolRegistration(StatusToolRegistration* registration) {
    if (!registration) return;
    // Each text is a block of its own, so all go before the record that points to them.
    // `community` is included although Dev_BuildStatusToolRegistration leaves it null.
    for (WCHAR* text :
         {registration->deviceAddress, registration->community, registration->dataFileName,
          registration->secondFileName, registration->helpReference})
        if (text) GlobalFree(text);
    GlobalFree(registration);
}
