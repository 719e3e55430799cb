// Loading and storing the PrinterDataRecord in the order the store defines: read, merge the
// user's part, upgrade or copy, enforce. The stored copy never carries a user's own values, so
// one user's names and codes do not reach another through the printer's data.
#include "core/storage/printer_record.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "core/model/model_file.h"
#include "core/model/model_queries.h"
#include "core/services/config_file.h"
#include "core/services/spooler_forms.h"
#include "core/settings/feature_defaults.h"
#include "core/settings/settings_access.h"
#include "core/storage/chunked_data.h"
#include "core/storage/printer_id.h"
#include "core/storage/record_upgrade.h"
#include "core/storage/spooler_info.h"
#include "core/storage/user_setting_store.h"
#include "core/storage/user_store.h"
#include "ddm/shared/model_vocabulary.h"
#include "plat/le_bytes.h"
#include "plat/owners.h"
#include "setting_ids.h"
#include "setting_table.h"

namespace {

// From this record version on, the user's part of the record lives in the per-user store.
constexpr LONG kFirstPerUserVersion = 0x4005;
constexpr WORD kUserModeDriverString = 2;
constexpr const WCHAR* kUserModeDriverName = u"SPLUserModePrinterDriver";

// A handle of the printer with every right, opened by the name the spooler gives. `mayWrite`
// is false only when the spooler refused those rights to this user.
PrinterPtr OpenFullAccess(HANDLE printer, bool* mayWrite) {
    *mayWrite = true;
    // The information block of the size last answered: mostly one call instead of two.
    GlobalPtr<PRINTER_INFO_2W> info(Prd_ReadPrinterInfo2(printer));
    if (!info) return nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE full = nullptr;
    if (OpenPrinterW(info->pPrinterName, &full, &all)) return PrinterPtr(full);
    *mayWrite = GetLastError() != ERROR_ACCESS_DENIED;
    return nullptr;
}

LONG ReadInt(WORD ddmid, BYTE* record) {
    LONG value = 0;
    Ddm_GetInt(ddmid, nullptr, record, &value);
    return value;
}

void ApplyEnforced(ModelHandle* model, BYTE* record) {
    Cfg_ApplySpecialSettings(static_cast<const SpecialSettings*>(model->specialSettings), nullptr,
                             record, kCfgModeEnforced);
}

// The UserSettingInfo with every listed setting at its default.
void DefaultUserSettingInfo(ModelHandle* model, BYTE* usi) {
    std::memset(usi, 0, kUserSettingInfoSize);
    le::Store16(usi, kUserSettingInfoVersion);
    le::Store16(usi + kUsiBlock1LengthOffset, kUsiBlock1Size);
    le::Store16(usi + kUsiBlock2LengthOffset, kUsiBlock2Size);
    Usr_InitUserSettingInfoDefaults(Usr_HasNoUserTextCapability(model), usi);
}

// The user's part of the record merged into `stored` (of version `version`). True when merged.
// Reading needs no rights of the printer; a full-access handle, two spooler calls away, is opened
// only where something is to be written.
bool MergeUserPart(HANDLE printer, ModelHandle* model, BYTE* stored, LONG version) {
    BYTE usi[kUserSettingInfoSize];
    BYTE id[kPrnIdBytes];
    if (version >= kFirstPerUserVersion) {
        if (!Usr_ReadPrnId(printer, id)) {
            bool mayWrite = true;
            PrinterPtr full = OpenFullAccess(printer, &mayWrite);
            if (mayWrite) Usr_EnsurePrnId(full ? full.get() : printer, id);
        }
        const int accountMode =
            version == kPrinterRecordVersion && ReadInt(setting::kAccountMode, stored) == 1 ? 1 : 0;
        return Usr_LoadUserSettingInfo(printer, model, usi, kUsiWhole, accountMode) &&
               Usr_ApplyUserSettingInfo(stored, usi, kUsiWhole);
    }
    // Records older than the per-user store held the user's values themselves: they become
    // the user's own record the first time.
    if (Usr_ReadPrnId(printer, id) && Usr_HasUserSettingInfo(printer, model)) {
        return Usr_LoadUserSettingInfo(printer, model, usi, kUsiWhole, 0) &&
               Usr_ApplyUserSettingInfo(stored, usi, kUsiWhole);
    }
    bool mayWrite = true;
    PrinterPtr full = OpenFullAccess(printer, &mayWrite);
    HANDLE writer = full ? full.get() : printer;
    return Usr_BuildUserSettingInfo(writer, model, stored, usi) &&
           Usr_SaveUserSettingInfo(writer, model, usi, kUsiWhole);
}

// 1 loaded, 0 failed; -1 when nothing usable is stored and the defaults are wanted.
int LoadStored(HANDLE printer, BYTE* record, ModelHandle* model) {
    // One look at the size value decides how much is read. A longer stored value is read whole
    // and its first record used.
    BYTE* value = nullptr;
    DWORD length = 0;
    if (!Prd_ReadIndexedDataAlloc(printer, kPrdPrinterData, &value, &length)) return -1;
    const GlobalPtr<BYTE> owner(value);
    if (length == 0) return -1;
    std::vector<BYTE> stored(std::max<DWORD>(length, kPrinterDataRecordSize));
    std::memcpy(stored.data(), value, length);
    const LONG version = ReadInt(setting::kPrinterDataVersion, stored.data());

    const bool merged = MergeUserPart(printer, model, stored.data(), version);

    if (ReadInt(setting::kPrinterDataLayoutId, stored.data()) == kPrinterRecordLayout) {
        std::memcpy(record, stored.data(), kPrinterDataRecordSize);
    } else if (Prd_UpgradeRecord(stored.data(), length, record, model) == kUpgradeFailed) {
        // A merged record that cannot be brought up to date is no record to report.
        return merged ? 0 : -1;
    }
    ApplyEnforced(model, record);
    return 1;
}

}  // namespace

int Prd_LoadPrinterData(HANDLE printer, BYTE* record, ModelHandle* model) {
    if (!printer || !record || !model) return 0;
    const int stored = LoadStored(printer, record, model);
    if (stored >= 0) return stored;
    std::vector<BYTE> container(kSettingsContainerSize);
    if (!Ddm_FillDefaults(model, container.data(), record, kNoPrinterName)) return 0;
    ApplyEnforced(model, record);
    return 1;
}

int Prd_SavePrinterData(HANDLE printer, const BYTE* record, ModelHandle* model, int store) {
    Prd_StoreUserModeDriverName(printer);
    if (!store || !printer || !record || !model) return 0;
    // The per-user fields are reset in a copy: a failed store leaves the caller's values alone.
    std::vector<BYTE> copy(record, record + kPrinterDataRecordSize);
    BYTE defaults[kUserSettingInfoSize];
    DefaultUserSettingInfo(model, defaults);
    if (!Usr_ApplyUserSettingInfo(copy.data(), defaults, kUsiWhole)) return 0;
    return Prd_WriteIndexedData(printer, copy.data(), kPrinterDataRecordSize, kPrdPrinterData);
}

int Prd_StoreUserModeDriverName(HANDLE printer) {
    if (!printer) return 0;
    ModelHandle* model = Ddd_OpenModel(printer);
    if (!model) return 0;
    WCHAR* name = nullptr;
    const int read = Ddd_GetModelString(model->model, kUserModeDriverString, &name);
    Ddd_CloseModel(model);
    std::unique_ptr<WCHAR, void (*)(void*)> owner(name, Ddd_FreeBlock);
    if (read != kDddOk || !name) return 0;
    GlobalPtr<BYTE> info(Prd_GetPrinterInfo(printer, 2));
    if (!info) return 0;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE full = nullptr;
    if (!OpenPrinterW(reinterpret_cast<PRINTER_INFO_2W*>(info.get())->pPrinterName, &full, &all))
        return 0;
    PrinterPtr owned(full);
    const auto bytes = static_cast<DWORD>((lstrlenW(name) + 1) * sizeof(WCHAR));
    return SetPrinterDataW(full, const_cast<LPWSTR>(kUserModeDriverName), REG_SZ,
                           reinterpret_cast<LPBYTE>(name), bytes) == ERROR_SUCCESS
               ? 1
               : 0;
}
