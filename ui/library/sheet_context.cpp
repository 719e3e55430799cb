// The sheet context. The settings are worked in whole containers the context owns until the
// session copies them; a DEVMODE's document-property file is used only when it is this driver's
// own, so that a DEVMODE cannot make the sheet read, write or register any other file.
#include "ui/library/sheet_context.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "core/model/model_file.h"
#include "core/model/model_owners.h"
#include "core/model/model_queries.h"
#include "core/services/sys_text.h"
#include "core/settings/devmode_merge.h"
#include "core/settings/feature_defaults.h"
#include "core/settings/paper_list.h"
#include "core/settings/printer_devmode.h"
#include "core/settings/settings_access.h"
#include "core/storage/device_blobs.h"
#include "core/storage/doc_prop_store.h"
#include "core/storage/fax_temp_files.h"
#include "core/storage/printer_record.h"
#include "ddm/shared/driver_data_path.h"
#include "plat/owners.h"
#include "setting_ids.h"
#include "setting_table.h"
#include "ui/library/doc_prop_file.h"
#include "ui/library/model_forms.h"
#include "ui/pages/favorites_session.h"
#include "ui/pictures/summary_texts.h"
#include "ui/sheet/option_icons.h"
#include "ui/sheet/settings_warnings.h"
#include "ui/sheet/sheet_state.h"

namespace {

// The model's string header attribute with the sheet's model title.
constexpr WORD kModelTitleAttribute = 30;
// The setting that says the device record lives in the user's own store (a byte, 1 or 0).
constexpr WORD kPerUserStoreSetting = 0x01B7;
constexpr int kCustomPaperSlots = 20;
constexpr WCHAR kDocPropPrefix[] = u"QTF";

WCHAR* CopyText(const WCHAR* text) {
    if (!text) return nullptr;
    const SIZE_T bytes = (static_cast<SIZE_T>(lstrlenW(text)) + 1) * sizeof(WCHAR);
    auto* copy = static_cast<WCHAR*>(GlobalAlloc(GMEM_FIXED, bytes));
    if (copy) std::memcpy(copy, text, bytes);
    return copy;
}

int SetText(BYTE* settings, BYTE* printerData, WORD ddmid, const WCHAR* text) {
    return Ddm_SetValue(ddmid, settings, printerData, kDdmText,
                        static_cast<LONG>((lstrlenW(text) + 1) * sizeof(WCHAR)), &text) == kDdmOk;
}

// Each user-defined paper slot takes the size of its spooler form; a slot whose form is
// missing is described as A4.
bool DescribeCustomPapers(HANDLE printer, BYTE* printerData) {
    for (int slot = 0; slot < kCustomPaperSlots; ++slot) {
        WCHAR name[64] = {};
        if (!Sys_FormatCustomPaperName(slot, name)) return false;
        SHORT width = kMissingFormWidth;
        SHORT length = kMissingFormLength;
        DWORD needed = 0;
        GetFormW(printer, name, 1, nullptr, 0, &needed);
        if (needed >= sizeof(FORM_INFO_1W)) {
            const GlobalPtr<> form(GlobalAlloc(GPTR, needed));
            if (!form) return false;
            if (GetFormW(printer, name, 1, static_cast<BYTE*>(form.get()), needed, &needed)) {
                const auto* info = static_cast<const FORM_INFO_1W*>(form.get());
                width = static_cast<SHORT>(info->Size.cx / 100);
                length = static_cast<SHORT>(info->Size.cy / 100);
            }
        }
        const WORD widthId = static_cast<WORD>(setting::kSlotWidth + slot);
        const WORD lengthId = static_cast<WORD>(setting::kSlotLength + slot);
        if (Ddm_SetValue(widthId, nullptr, printerData, kDdmUint16, sizeof width, &width) !=
                kDdmOk ||
            Ddm_SetValue(lengthId, nullptr, printerData, kDdmUint16, sizeof length, &length) !=
                kDdmOk) {
            return false;
        }
    }
    return true;
}

void ReleaseState(SheetState* state) {
    if (!state) return;
    Sht_FreePortName(state);
    Fav_FreeSessionList(state);
    Sht_FreeOptionIconData(state);
    GlobalFree(state->printerName);
    Ddd_FreeBlock(state->modelTitle);
    state->~SheetState();
    GlobalFree(state);
}

}  // namespace

const WCHAR* Ui_OwnDocPropFile(BYTE* settings, BYTE* printerData) {
    const WCHAR* file = Ddm_GetTypedText(settings, printerData, setting::kDocPropFile);
    return file && file[0] && Ui_IsOwnDocPropFile(file) ? file : nullptr;
}

int Ui_MakeDocPropFile(BYTE* settings, BYTE* printerData) {
    const std::u16string folder = Dpf_DriverDataFolder();
    // Each folder of the path, from the drive's first: the folder is the driver's to create.
    for (size_t at = folder.find(u'\\', 3); at != std::u16string::npos;
         at = folder.find(u'\\', at + 1))
        CreateDirectoryW(folder.substr(0, at).c_str(), nullptr);
    CreateDirectoryW(folder.c_str(), nullptr);
    WCHAR name[MAX_PATH + 1] = {};
    // Unique number 0: the call creates the file, failing on a name that is taken, so no other
    // process's file (or a link planted under a guessed name) is ever taken for ours.
    if (GetTempFileNameW(folder.c_str(), kDocPropPrefix, 0, name) == 0) return 0;
    if (!SetText(settings, printerData, setting::kDocPropFile, name)) {
        DeleteFileW(name);
        return 0;
    }
    return 1;
}

int Ui_LoadSheetDocProp(HANDLE printer, ModelHandle* model, const WCHAR* fileName, int kind,
                        BYTE* deviceRecord, BYTE** sheetData, DWORD* sheetLength) {
    BYTE* fax = nullptr;
    const int loaded = Prd_LoadDocProp(printer, model, fileName, fileName ? 0 : kind, &fax,
                                       deviceRecord, sheetData, sheetLength);
    GlobalFree(fax);
    return loaded == 1 ? 1 : 0;
}

int Ui_SaveSheetDocProp(HANDLE printer, ModelHandle* model, const WCHAR* fileName, int kind,
                        const BYTE* deviceRecord, const BYTE* sheetData, DWORD sheetLength) {
    return Prd_SaveDocProp(printer, model, fileName, fileName ? 0 : kind, nullptr, 0, deviceRecord,
                           sheetData, sheetData ? sheetLength : 0) == 1
               ? 1
               : 0;
}

SheetSession* Ui_CreateSheetContext(HANDLE printer, const DEVMODEW* input, DWORD /*mode*/,
                                    void* /*header*/) {
    const ModelPtr model(Ddd_OpenModel(printer));
    if (!model) return nullptr;
    const GlobalPtr<BYTE> container(static_cast<BYTE*>(Ddm_AllocContainer(kContainerFull)));
    const GlobalPtr<BYTE> record(static_cast<BYTE*>(GlobalAlloc(GPTR, kPrinterDataRecordSize)));
    if (!container || !record) return nullptr;
    int ok = 0;
    const GlobalPtr<PRINTER_INFO_2W> info(
        Dmv_LoadPrinterDevmode(printer, model.get(), container.get(), record.get(), &ok));
    if (!info || !ok || !info->pPrinterName) return nullptr;
    // The loader leaves its defaults in the record when nothing usable is stored.
    Prd_LoadPrinterData(printer, record.get(), model.get());
    if (input) {
        auto staged = std::make_unique<StagedDevmode>();
        Dmv_StageDevmode(input, staged.get());
        if (Ddm_ValidateValue(model.get(), setting::kDevmodeSize, staged->devmode(), record.get(),
                              kOpCheck) == 1 &&
            !Dmv_MergeDevmode(model.get(), container.get(), input, record.get(), printer,
                              kOpCheck)) {
            return nullptr;
        }
    }
    Ui_RegisterModelForms(printer, model.get());
    if (!DescribeCustomPapers(printer, record.get())) return nullptr;
    WCHAR* title = nullptr;
    if (Ddd_ReadAttributeString(model->model, kModelTitleAttribute, 0, &title) != kDddOk) {
        Ddd_FreeBlock(title);
        return nullptr;
    }
    void* block = GlobalAlloc(GPTR, sizeof(SheetState));
    if (!block) {
        Ddd_FreeBlock(title);
        return nullptr;
    }
    SheetState* state = new (block) SheetState{};
    state->modelTitle = title;
    state->printerName = CopyText(info->pPrinterName);
    state->printer = printer;
    state->creationWord = 1;
    // Whether the port name was loaded shows in the pointer the load stores: its answer is not
    // the result of the load.
    Sht_LoadPortName(state);
    if (!state->printerName || !state->portName || !Fav_CreateSessionList(state)) {
        ReleaseState(state);
        return nullptr;
    }
    Fax_CleanTempFileLists(model.get(), nullptr, nullptr);

    BYTE* device = container.get() + kDriverDevmodeSize;
    BYTE* sheet = nullptr;
    DWORD sheetLength = 0;
    bool loaded = false;
    if (const WCHAR* file = Ui_OwnDocPropFile(container.get(), record.get())) {
        loaded =
            Ui_LoadSheetDocProp(printer, model.get(), file, 0, device, &sheet, &sheetLength) == 1;
    }
    if (!loaded) {
        // A name that is not this driver's own file, or a file that did not load, is dropped:
        // an OK then makes a file of the driver's own instead of writing to that name.
        SetText(container.get(), record.get(), setting::kDocPropFile, u"");
        const int kind =
            (Ddm_GetTypedValue(container.get(), record.get(), kPerUserStoreSetting, kDdmByte) &
             0xFF) == 1
                ? kStorePerUser
                : kStorePrinterData;
        loaded = Ui_LoadSheetDocProp(printer, model.get(), nullptr, kind, device, &sheet,
                                     &sheetLength) == 1;
    }
    if (!loaded) Prd_BuildDefaultDeviceRecord(printer, device);

    SettingsSnapshot snapshot;
    snapshot.settings = container.get();
    snapshot.printerData = record.get();
    snapshot.sheetData = sheet;
    snapshot.sheetDataLength = sheet ? sheetLength : 0;
    SheetSession* session = Sht_CreateSession(nullptr, state, &snapshot, nullptr);
    GlobalFree(sheet);
    if (!session) ReleaseState(state);
    return session;
}

void Ui_FreeSheetContext(SheetSession* context) {
    if (!context) return;
    if (SheetState* state = context->state) {
        if (state->model) {
            Ddd_FreePaperList(state->model);
            Ddd_CloseModel(state->model);
            state->model = nullptr;
        }
        GlobalFree(state->printerName);
        state->printerName = nullptr;
        GlobalFree(state->pageHandles);
        state->pageHandles = nullptr;
        Ddd_FreeBlock(state->modelTitle);
        state->modelTitle = nullptr;
        Sht_FreePortName(state);
        Sht_FreeWarnings(&state->warnings);
        Pic_FreeBackgroundList(state->savedBackgrounds);
        state->savedBackgrounds = nullptr;
        Sht_FreeOptionIconData(state);
        Sht_FreeSummaryIconData(state);
        Sht_FreePageTitles(state);
        Sht_FreeSpareBuffer(state);
        state->~SheetState();
        GlobalFree(state);
        context->state = nullptr;
    }
    Sht_DestroySession(&context);
}
