// Document properties without a user interface. The caller's DEVMODEs are read through bounded
// copies (their dmSize and dmDriverExtra say how much there is), and the settings are worked in
// a whole settings container, so that no setting written on the way leaves it; only the
// DEVMODE part is copied out.
#include "ui/library/document_properties_noui.h"

#include <cstring>
#include <memory>

#include "core/model/model_file.h"
#include "core/model/model_owners.h"
#include "core/services/flavour.h"
#include "core/services/job_hook.h"
#include "core/services/sys_locks.h"
#include "core/services/sys_text.h"
#include "core/services/trace_log.h"
#include "core/settings/devmode_merge.h"
#include "core/settings/feature_defaults.h"
#include "core/settings/feature_handlers.h"
#include "core/settings/printer_devmode.h"
#include "core/settings/settings_access.h"
#include "core/storage/printer_record.h"
#include "plat/owners.h"
#include "setting_ids.h"

namespace {

// The trace category and titles of the DEVMODE dumps.
constexpr DWORD kTraceDevmodes = 0x40000;
// On: a caller's output block may be smaller than the DEVMODE when it cannot take it whole.

bool g_firstUseDone = false;

bool Passes(ModelHandle* model, WORD ddmid, StagedDevmode* staged, void* record) {
    return Ddm_ValidateValue(model, ddmid, staged->devmode(), record, kOpCheck) == 1;
}

// The bytes of the container to copy out: the whole DEVMODE, or its public part for a caller
// that cannot take more or that passed a DEVMODE without a private part.
DWORD CopySize(ModelHandle* model, void* container, void* record, const DEVMODEW* input,
               DEVMODEW* output) {
    LONG byBlock = 0;
    if (Ddm_GetInt(setting::kOutputSizeByBlock, container, record, &byBlock) && byBlock != 0) {
        const SIZE_T blockSize = Sys_GetGlobalSize(output);
        if (blockSize != 0) {
            return blockSize < kDriverDevmodeBytes && IsBadWritePtr(output, kDriverDevmodeBytes)
                       ? kPublicDevmodeBytes
                       : kDriverDevmodeBytes;
        }
    }
    if (!input) return kDriverDevmodeBytes;
    auto staged = std::make_unique<StagedDevmode>();
    Dmv_StageDevmode(input, staged.get());
    LONG extra = 0;
    if (Passes(model, setting::kSpecVersion, staged.get(), record) &&
        Passes(model, setting::kDevmodeSize, staged.get(), record) &&
        (!Ddm_GetInt(setting::kDriverExtra, staged->devmode(), nullptr, &extra) || extra == 0)) {
        return kPublicDevmodeBytes;
    }
    return kDriverDevmodeBytes;
}

// Steps 3 to 7: the printer's settings, merged with the input, copied out. 1 or -1.
LONG WriteOutput(DOCUMENTPROPERTYHEADER* header) {
    const ModelPtr model(Ddd_OpenModel(header->hPrinter));
    if (!model) return -1;
    const GlobalPtr<> container(Ddm_AllocContainer(kContainerFull));
    const GlobalPtr<> record(GlobalAlloc(GPTR, kPrinterDataRecordSize));
    if (!container || !record) return -1;
    int ok = 0;
    const GlobalPtr<> info(
        Dmv_LoadPrinterDevmode(header->hPrinter, model.get(), container.get(), record.get(), &ok));
    if (!info || !ok) return -1;
    if (!Prd_LoadPrinterData(header->hPrinter, static_cast<BYTE*>(record.get()), model.get()))
        return -1;
    if (header->pdmIn && !(header->fMode & DM_USER_DEFAULT)) {
        auto staged = std::make_unique<StagedDevmode>();
        Dmv_StageDevmode(header->pdmIn, staged.get());
        if (Passes(model.get(), setting::kDevmodeSize, staged.get(), record.get()) &&
            !Dmv_MergeDevmode(model.get(), container.get(), header->pdmIn, record.get(),
                              header->hPrinter, kOpCheck)) {
            return -1;
        }
    }
    const DWORD size =
        CopySize(model.get(), container.get(), record.get(), header->pdmIn, header->pdmOut);
    std::memcpy(header->pdmOut, container.get(), size);
    if (size == kPublicDevmodeBytes) header->pdmOut->dmDriverExtra = 0;
    return 1;
}

// A DEVMODE to the trace log, read through its bounded copy.
void DumpDevmode(const WCHAR* title, const DEVMODEW* devmode) {
    if (!devmode || !Trc_IsEnabled()) return;
    auto staged = std::make_unique<StagedDevmode>();
    Dmv_StageDevmode(devmode, staged.get());
    Trc_DumpDdmids(kTraceDevmodes, title, staged->devmode(), nullptr);
}

}  // namespace

LONG Ui_DocumentPropertiesNoUi(DOCUMENTPROPERTYHEADER* header) {
    if (!header) return -1;
    header->cbOut = kDriverDevmodeBytes;
    if (header->fMode == 0 || !header->pdmOut) return kDriverDevmodeBytes;
    LONG answer = 1;
    if (header->fMode & (DM_UPDATE | DM_COPY)) answer = WriteOutput(header);
    if (answer == 1) {
        const SlotLock lock(flavour::kSlotFirstUse);
        if (!g_firstUseDone) {
            Sys_FirstUseCheck(header->hPrinter);
            g_firstUseDone = true;
        }
    }
    DumpDevmode(u"<INPUT  DEVMODE>", header->pdmIn);
    DumpDevmode(u"<OUTPUT DEVMODE>", header->pdmOut);
    return answer;
}
