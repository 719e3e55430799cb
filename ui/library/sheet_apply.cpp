// The applies of both sheets. The store a document sheet writes follows its host; the
// administrator's copy is written only by a user the spooler lets change the printer. A device
// apply never overwrites a record a newer driver stored, and says so to the user rather than
// letting OK look as if it had stored something.
#include "ui/library/sheet_apply.h"

#include <cstring>
#include <vector>

#include "core/model/model_file.h"
#include "core/settings/settings_access.h"
#include "core/storage/chunked_data.h"
#include "core/storage/device_blobs.h"
#include "core/storage/fax_temp_files.h"
#include "core/storage/printer_record.h"
#include "core/storage/spooler_info.h"
#include "core/storage/user_setting_store.h"
#include "plat/owners.h"
#include "setting_ids.h"
#include "setting_table.h"
#include "ui/base/ui_utilities.h"
#include "ui/library/host_kind.h"
#include "ui/library/sheet_context.h"
#include "ui/sheet/sheet_state.h"

namespace {

// Ui_ApplyDocumentSheet writes this as 1 or 0 and Ui_CreateSheetContext reads it back to choose
// the store it loads from, so the number must stay equal to the constant of the same name in
// sheet_context.cpp.
constexpr WORD kPerUserStoreSetting = 0x01B7;
// A printer-level flag of a second stapling finisher.
constexpr WORD kSecondStaplerSetting = 0x1014;
// A document-property file for an application's DEVMODE.
constexpr int kStoreFile = 1;

// Texts of the resource module the user is told an OK stored nothing with.
constexpr int kNewerRecordText = 266;
constexpr int kSaveFailedText = 267;

// A printer opened by name for one apply, closed with it.
struct OpenedPrinter {
    // Null stands for a missing name as well as for a refused open, so callers test the handle and
    // need no error code.
    HANDLE handle = nullptr;
    OpenedPrinter(const WCHAR* name, ACCESS_MASK access) {
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
        if (!name) return;
        // With access 0 no defaults are passed and the spooler grants plain use access, which a
        // user without administrative rights can get. Any other value is asked for through the
        // defaults.
        if (!OpenPrinterW(const_cast<WCHAR*>(name), &handle, access ? &defaults : nullptr))
            handle = nullptr;
    }
    ~OpenedPrinter() {
        if (handle) ClosePrinter(handle);
    }
    // A copy would close the same handle a second time.
    OpenedPrinter(const OpenedPrinter&) = delete;
    OpenedPrinter& operator=(const OpenedPrinter&) = delete;
};

// A setting that cannot be read counts as off, the same as a stored 0.
bool Flag(WORD ddmid, BYTE* printerData) {
    LONG value = 0;
    return Ddm_GetInt(ddmid, nullptr, printerData, &value) && value != 0;
}

// Works in two steps: the block is built from the printer data, then the part that `mode` selects
// is saved. A failed build ends it before anything is saved.
bool SaveUserSettings(HANDLE printer, ModelHandle* model, BYTE* printerData, int mode) {
    std::vector<BYTE> info(kUserSettingInfoSize);
    return Usr_BuildUserSettingInfo(printer, model, printerData, info.data()) == 1 &&
           Usr_SaveUserSettingInfo(printer, model, info.data(), mode) == 1;
}

// Whether the printer keeps a PrinterDataRecord of a newer version than the sheet's.
bool StoredRecordIsNewer(HANDLE printer, BYTE* printerData) {
    DWORD length = 0;
    // The first call passes no buffer and only asks for the length. A printer with no record, or
    // an empty one, has nothing newer to protect, so the apply may go ahead.
    if (!Prd_ReadIndexedData(printer, kPrdPrinterData, nullptr, &length) || length == 0)
        return false;
    std::vector<BYTE> stored(length);
    // A record shorter than the fixed size is not searched for its version, since the settings
    // lookup works on a full record; it counts as not newer.
    if (!Prd_ReadIndexedData(printer, kPrdPrinterData, stored.data(), &length) ||
        length < kPrinterDataRecordSize) {
        return false;
    }
    LONG storedVersion = 0;
    LONG sheetVersion = 0;
    // The comparison is strict: stored 5 against the sheet's 4 is newer, 5 against 5 is not. A
    // version that cannot be read on either side also gives false.
    return Ddm_GetInt(setting::kPrinterDataVersion, nullptr, stored.data(), &storedVersion) &&
           Ddm_GetInt(setting::kPrinterDataVersion, nullptr, printerData, &sheetVersion) &&
           sheetVersion < storedVersion;
}

void Tell(const SheetState* state, HWND owner, int text) {
    Utl_MessageBoxFromResources(owner, kTextGiven, state->printerName, MB_OK | MB_ICONWARNING, text,
                                nullptr);
}

}  // namespace

const SettingsSnapshot* Ui_SheetResult(const SheetSession* context) {
    if (!context) return nullptr;
    // The answer points into the session and is not a copy, so it must not be used after the
    // session is freed. It is null only for a null context.
    return Sht_IsSnapshotReady(&context->applied) ? &context->applied : &context->current;
}

bool Ui_MayChangePrinter(HANDLE printer) {
    const GlobalPtr<BYTE> info(Prd_GetPrinterInfo(printer, 2));
    if (!info) return false;
    const auto* printerInfo = reinterpret_cast<const PRINTER_INFO_2W*>(info.get());
    if (!printerInfo->pPrinterName) return false;
    // An open handle cannot be given more access later, so the question is put with a second open
    // by name. The destructor closes it on return.
    OpenedPrinter full(printerInfo->pPrinterName, PRINTER_ALL_ACCESS);
    return full.handle != nullptr;
}

int Ui_WriteDsDriverKeys(HANDLE printer, BYTE* printerData) {
    const BYTE duplex = Flag(setting::kOptionDuplex, printerData) ? 1 : 0;
    // The outcome is kept and not returned at once, so a failed duplex write does not stop the
    // stapling value from being written.
    const bool duplexWritten = SetPrinterDataExW(printer, kDsDriverKey, kDsDuplexValue, REG_BINARY,
                                                 const_cast<BYTE*>(&duplex), 1) == ERROR_SUCCESS;
    LONG finisher = 0;
    if (!Ddm_GetInt(setting::kOptionFinisher, nullptr, printerData, &finisher)) return 0;
    LONG stapleEnabled = 0;
    Ddm_GetInt(setting::kStapleEnabled, nullptr, printerData, &stapleEnabled);
    const bool stapler = Flag(setting::kFinisherStaple, printerData) ||
                         Flag(kSecondStaplerSetting, printerData) || finisher != 0;
    // Both a stapler and the enabling setting are needed: finisher 2 with the setting at 1 writes
    // 1, while the same finisher with the setting at 0 writes 0.
    const BYTE stapling = stapler && stapleEnabled == 1 ? 1 : 0;
    const bool staplingWritten =
        SetPrinterDataExW(printer, kDsDriverKey, kDsStaplingValue, REG_BINARY,
                          const_cast<BYTE*>(&stapling), 1) == ERROR_SUCCESS;
    return duplexWritten && staplingWritten ? 1 : 0;
}

LONG Ui_ApplyDocumentSheet(SheetSession* context, const DOCUMENTPROPERTYHEADER* header) {
    if (!context || !context->state || !header) return -1;
    SheetState* state = context->state;
    const SettingsSnapshot* result = Ui_SheetResult(context);
    if (!header->pdmOut || !result) return -1;
    // Filled before any store is tried, so the caller has the sheet's settings even when a later
    // step returns -1. The buffer must hold kDriverDevmodeSize bytes; the device record that
    // follows them in the container is not copied.
    std::memcpy(header->pdmOut, result->settings, kDriverDevmodeSize);
    const GlobalPtr<BYTE> info(Prd_GetPrinterInfo(state->printer, 2));
    if (!info) return -1;
    const auto* printerInfo = reinterpret_cast<const PRINTER_INFO_2W*>(info.get());
    if (!printerInfo->pPrinterName) return -1;

    BYTE* settings = result->settings;
    BYTE* printerData = result->printerData;
    const WORD host = Ui_GetHostKind(context->owner, state->sheetFlags);
    // These starting values serve a host that is neither an application nor the printing defaults:
    // the user's own store and the user's own block of settings.
    int store = kStorePerUser;
    BYTE perUser = 1;
    int userMode = kUsiBlock1Only;
    const WCHAR* file = nullptr;
    if (host == kHostApplication) {
        file = Ui_OwnDocPropFile(settings, printerData);
        if (!file) {
            if (!Ui_MakeDocPropFile(settings, printerData)) return -1;
            // Making the file only puts its name into the settings, so the name is read again,
            // which also repeats the check that the file is the driver's own.
            file = Ui_OwnDocPropFile(settings, printerData);
            if (!file) return -1;
        }
        store = kStoreFile;
    } else if (host == kHostPrintingDefaults && state->canChange) {
        store = kStorePrinterData;
        perUser = 0;
        userMode = kUsiAdministrator;
    } else if (host == kHostPrintingDefaults) {
        // A user who may not change the printer has a view-only sheet: its OK keeps the
        // printer's defaults as they are.
        std::memcpy(header->pdmOut, settings, kDriverDevmodeSize);
        return 1;
    }
    // Must come before the save and the second copy to pdmOut, so that the DEVMODE handed back
    // names the right store. An application's file also leaves it at 1, so a file that later fails
    // to load falls back to the user's store.
    Ddm_SetValue(kPerUserStoreSetting, settings, printerData, kDdmByte, sizeof perUser, &perUser);

    OpenedPrinter opened(printerInfo->pPrinterName,
                         store == kStorePrinterData ? PRINTER_ALL_ACCESS : 0);
    if (!opened.handle) return -1;
    // The device record lies directly behind the DEVMODE part of the container, at the same offset
    // Ui_CreateSheetContext loads it to.
    if (!Ui_SaveSheetDocProp(opened.handle, state->model, file, store,
                             settings + kDriverDevmodeSize, result->sheetData,
                             result->sheetDataLength)) {
        return -1;
    }
    // Registered only once the save has succeeded; the other stores have no file.
    if (file) Fax_RegisterTempFile(state->model, context->owner, file);
    if (!SaveUserSettings(opened.handle, state->model, printerData, userMode)) return -1;
    // Again, now carrying where the device record went.
    std::memcpy(header->pdmOut, settings, kDriverDevmodeSize);
    return 1;
}

int Ui_ApplyDeviceSheet(SheetSession* context) {
    if (!context || !context->state) return 0;
    SheetState* state = context->state;
    const SettingsSnapshot* result = Ui_SheetResult(context);
    BYTE* printerData = result->printerData;
    const GlobalPtr<BYTE> info(Prd_GetPrinterInfo(state->printer, 2));
    const auto* printerInfo = reinterpret_cast<const PRINTER_INFO_2W*>(info.get());
    OpenedPrinter opened(printerInfo ? printerInfo->pPrinterName : nullptr, PRINTER_ALL_ACCESS);
    // When full access is refused the sheet's own handle serves instead, so the user's settings
    // can still be saved.
    HANDLE printer = opened.handle ? opened.handle : state->printer;
    if (printerInfo) {
        if (StoredRecordIsNewer(printer, printerData)) {
            Tell(state, context->owner, kNewerRecordText);
            return 0;
        }
        const bool usersSaved =
            SaveUserSettings(printer, state->model, printerData, kUsiBlock2Only);
        // A failed save of the printer's record is excused only when the user may not change the
        // printer. The user settings must be saved in either case.
        const bool recordSaved =
            Prd_SavePrinterData(printer, printerData, state->model, state->canChange) == 1 ||
            !state->canChange;
        if (!usersSaved || !recordSaved) {
            Tell(state, context->owner, kSaveFailedText);
            return 0;
        }
    }
    // The answer is not looked at: failing to publish these values does not turn OK into a
    // failure.
    Ui_WriteDsDriverKeys(printer, printerData);
    return 1;
}
