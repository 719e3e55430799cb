/*
 * Builds the DEVMODE a print job runs with: the printer's own settings, the application's merged
 * over them, then a tail the driver recognises later by size and marker. Ui_BuildJobDevmode owns
 * the flow: it opens the model, loads the printer record, has Ui_BuildJobSettings fill a zeroed
 * block, and appends the margins and flags. The steps share that one block and rely on their
 * order, since the annotation lock must overwrite what the merge brought in and the EMF decision
 * must see the final settings.
 */
#include "ui/library/job_devmode_build.h"

#include <cstring>
#include <vector>

#include "core/model/form_papers.h"
#include "core/model/model_file.h"
#include "core/services/config_file.h"
#include "core/services/trace_log.h"
#include "core/settings/devmode_merge.h"
#include "core/settings/paper_list.h"
#include "core/settings/printer_devmode.h"
#include "core/settings/settings_access.h"
#include "core/storage/paper_margins.h"
#include "core/storage/printer_record.h"
#include "plat/le_bytes.h"
#include "setting_ids.h"

namespace {

constexpr DWORD kDumpBothRecords = 0x30000;
// 0x0510 to 0x0515 are 1296 to 1301, the same six items that open the lock list below.
constexpr WORD kAnnotationFirst = 0x0510;
constexpr WORD kAnnotationLast = 0x0515;
constexpr WORD kAnnotationLock = 5138;  // printer-level: 1 locks the annotation for users
// What the annotation lock keeps: the six items, their places, the font (whose fields 358 to
// 372 are parts of 357) and the colour.
constexpr WORD kAnnotationSettings[] = {1296, 1297, 1298, 1299, 1300, 1301, 351,
                                        352,  353,  354,  355,  356,  357,  373};

const SpecialSettings* Special(const ModelHandle* model) {
    return static_cast<const SpecialSettings*>(model->specialSettings);
}

// A setting that cannot be read counts as 0, so an unreadable lock means unlocked and unreadable
// custom margins mean off.
LONG Number(WORD ddmid, BYTE* container, BYTE* printerRecord) {
    LONG value = 0;
    return Ddm_GetInt(ddmid, container, printerRecord, &value) ? value : 0;
}

// Settings that need the document events in the application's process, where EMF spooling
// would move the rendering into the spooler's.
bool NeedsApplicationProcess(BYTE* container, BYTE* printerRecord) {
    const auto u16 = [&](WORD ddmid) {
        return static_cast<WORD>(Ddm_GetTypedValue(container, printerRecord, ddmid, kDdmUint16));
    };
    // Job type, user known, filtered mode and form mode count at any non-zero value; the other
    // three count at one value only, so a matching method of 1 does not keep the job in the
    // application.
    if (u16(setting::kJobType) != 0 || Number(setting::kUserKnown, container, printerRecord) != 0 ||
        u16(setting::kInsertSheets) == 1 || u16(setting::kMatchingMethod) == 2 ||
        u16(setting::kAppInterfaceOn) == 1 || u16(setting::kFilteredMode) != 0 ||
        u16(setting::kFormMode) != 0)
        return true;
    // The annotation switches as bytes of the DEVMODE alone.
    for (WORD ddmid = kAnnotationFirst; ddmid <= kAnnotationLast; ++ddmid) {
        if (Ddm_GetTypedValue(container, nullptr, ddmid, kDdmByte) == 1) return true;
    }
    return false;
}

}  // namespace

// The size is compared first, so the marker at the tail offset is read only when the DEVMODE's own
// fields say it reaches that far.
bool Ui_IsJobDevmode(const DEVMODEW* devmode) {
    if (!devmode) return false;
    const DWORD total = static_cast<DWORD>(devmode->dmSize) + devmode->dmDriverExtra;
    return total == kJobDevmodeSize && le::Load16(reinterpret_cast<const BYTE*>(devmode) +
                                                  kJobDevmodeTailOffset) == kJobDevmodeTailMarker;
}

// Works only downwards: EMF spooling that is already 0 ends the call with nothing changed, and
// otherwise it either keeps its value or becomes 0. The user number and stamp image are adjusted
// only when spooling stays on. The result is 1 on every path.
int Ui_NormalizeJobSettings(ModelHandle* model, BYTE* container, BYTE* printerRecord) {
    const LONG allowed = Number(setting::kEmfSpooling, container, printerRecord);
    if (allowed == 0) return 1;
    LONG value = allowed;
    if (NeedsApplicationProcess(container, printerRecord)) {
        value = 0;
    } else {
        if (Ddm_GetTypedValue(container, printerRecord, setting::kUserNumber, kDdmUint16) == 1 &&
            !Cfg_IsSpecialEnforced(setting::kUserNumber, Special(model)))
            Ddm_SetValueOfType(container, printerRecord, setting::kUserNumber, kDdmUint16, 0);
        const WCHAR* name = Ddm_GetTypedText(container, printerRecord, setting::kStampText);
        const WCHAR* image = Ddm_GetTypedText(container, printerRecord, setting::kStampImage);
        // The image is cleared only when the stamp text is present but empty; a text that cannot
        // be fetched (null) leaves it alone.
        if (name && image && name[0] == 0 && image[0] != 0) {
            const WCHAR* empty = u"";
            Ddm_SetValueOfType(container, printerRecord, setting::kStampImage, kDdmText, empty);
        }
    }
    // An enforced setting is not written, even when the value worked out above is 0.
    if (!Cfg_IsSpecialEnforced(setting::kEmfSpooling, Special(model)))
        Ddm_SetValueOfType(container, printerRecord, setting::kEmfSpooling, kDdmFlag32, value);
    return 1;
}

// Reads the printer's own DEVMODE into a scratch container and copies the locked settings from
// there over the job's. A failure part way leaves some settings already replaced, so the container
// must not be used after kUiFailed.
int Ui_ApplyAnnotationLock(HANDLE printer, ModelHandle* model, BYTE* container,
                           BYTE* printerRecord) {
    if (!container || !printerRecord) return kUiFailed;
    if ((Number(kAnnotationLock, container, printerRecord) & 0xFF) != 1) return 1;
    std::vector<BYTE> own(kSettingsContainerSize, 0);
    int ok = 0;
    PRINTER_INFO_2W* info = Dmv_LoadPrinterDevmode(printer, model, own.data(), printerRecord, &ok);
    if (!info) return kUiFailed;
    // Only the settings in the scratch container are needed; the block is released before ok is
    // tested, so neither outcome leaks it.
    GlobalFree(info);
    if (!ok) return kUiFailed;
    for (WORD ddmid : kAnnotationSettings) {
        // Texts and fonts travel as a pointer into `own`, which outlives the write.
        ULONGLONG slot = 0;
        // The type and length the read reports are handed on to the write, so numbers, texts and
        // fonts pass through the same loop.
        WORD type = 0;
        LONG length = 0;
        if (Ddm_GetValue(ddmid, own.data(), printerRecord, &type, &length, &slot) != kDdmOk ||
            Ddm_SetValue(ddmid, container, printerRecord, type, length, &slot) != kDdmOk)
            return kUiFailed;
    }
    return 1;
}

// Returns 1 even when it writes nothing: with custom margins off, or a form without a paper code,
// the record keeps what the caller put there, so it must come in zeroed.
int Ui_BuildMarginBlock(HANDLE printer, BYTE* container, MarginRecord* record) {
    if ((Number(setting::kCustomMargins, container, nullptr) & 0xFF) == 0) return 1;
    const auto paper = static_cast<SHORT>(Number(setting::kPaperSize, container, nullptr));
    LONG code = 0;
    if (Prd_FormToPaperCode(printer, static_cast<DWORD>(paper), &code) != 1) return 1;
    const int order =
        static_cast<int>(Number(setting::kMarginOrientation, container, nullptr) & 0xFF);
    // Set before the lookup and again if it fails, so that a lookup which had changed some entries
    // leaves no mixture.
    std::int32_t margins[4] = {kDefaultMargin, kDefaultMargin, kDefaultMargin, kDefaultMargin};
    // Without margin data anywhere the library's own defaults stand.
    if (!Usr_GetArrayMarginConverted(printer, static_cast<WORD>(code), margins, nullptr, order))
        margins[0] = margins[1] = margins[2] = margins[3] = kDefaultMargin;
    // Both codes are kept: the paper as the settings name it, and the one it was translated to for
    // the margin lookup. Paper 40000 is -25536 as a SHORT, and the cast to WORD stores 40000
    // again.
    record->paperCode = static_cast<WORD>(paper);
    record->marginTableCode = static_cast<WORD>(code);
    for (int i = 0; i < 4; ++i)
        record->margins[i] = static_cast<WORD>(margins[i]);
    return 1;
}

// Fills target, which must have room for the driver DEVMODE and the device record after it.
// Without an application DEVMODE the merge and the lock are skipped, as target then holds the
// printer's own settings already. After kUiFailed target may be half built.
int Ui_BuildJobSettings(HANDLE printer, ModelHandle* model, BYTE* printerRecord,
                        const DEVMODEW* application, BYTE* target) {
    int ok = 0;
    PRINTER_INFO_2W* info = Dmv_LoadPrinterDevmode(printer, model, target, printerRecord, &ok);
    if (!info) return kUiFailed;
    GlobalFree(info);
    if (!ok) return kUiFailed;
    // The printer's DEVMODE alone: the device record is the renderer's to fill.
    std::memset(target + kDriverDevmodeSize, 0, kDeviceRecordSize);
    if (application &&
        Dmv_MergeDevmodeTraced(model, target, application, printerRecord, printer, 2) == 0)
        return kUiFailed;
    // After the merge, which could otherwise put the application's annotation back.
    if (application && Ui_ApplyAnnotationLock(printer, model, target, printerRecord) != 1)
        return kUiFailed;
    Ui_NormalizeJobSettings(model, target, printerRecord);
    if (application)
        Trc_DumpDdmids(kDumpBothRecords, u"<INPUT  DEVMODE>", application, printerRecord);
    Trc_DumpDdmids(kDumpBothRecords, u"<OUTPUT DEVMODE>", target, printerRecord);
    return 1;
}

// A result of 1 has two meanings: with *out set, the caller owns a new GlobalAlloc block; with
// *out untouched, the application's DEVMODE stands as it is. A caller must therefore clear its
// pointer beforehand to tell them apart.
int Ui_BuildJobDevmode(HANDLE printer, const DEVMODEW* application, DEVMODEW** out) {
    if (!out) return kUiFailed;
    // GDI keeps a JobDevmode as it is, unless the annotation is locked: then it is merged as any
    // application's DEVMODE is, so that the lock holds for it too.
    const bool whole = Ui_IsJobDevmode(application);
    ModelHandle* model = Ddd_OpenModel(printer);
    if (!model) return whole ? 1 : kUiFailed;
    auto* printerRecord = static_cast<BYTE*>(GlobalAlloc(GPTR, kPrinterDataRecordSize));
    const bool loaded = printerRecord && Prd_LoadPrinterData(printer, printerRecord, model);
    // The test of loaded comes first, so the lock is never looked up in a record that is null or
    // was not filled.
    if (whole && (!loaded || (Number(kAnnotationLock, nullptr, printerRecord) & 0xFF) != 1)) {
        if (printerRecord) GlobalFree(printerRecord);
        Ddd_CloseModel(model);
        return 1;
    }
    auto* job = static_cast<BYTE*>(GlobalAlloc(GPTR, kJobDevmodeSize));
    int result = kUiFailed;
    if (loaded && job &&
        Ui_BuildJobSettings(printer, model, printerRecord, application, job) == 1) {
        // Zeroed, so the margins read as 0 when Ui_BuildMarginBlock returns early.
        JobDevmodeTail tail{};
        Ui_BuildMarginBlock(printer, job, &tail.margins);
        tail.formsInUse = Ddd_UsesFormPaperList(model, printerRecord) ? 1 : 0;
        tail.displayFlags =
            static_cast<DWORD>(Cfg_IsSpecialEnforced(setting::kColorMode, Special(model)));
        tail.marker = kJobDevmodeTailMarker;
        std::memcpy(job + kJobDevmodeTailOffset, &tail, sizeof tail);
        // Written last, because the load and merge work on the same DEVMODE header.
        // Ui_IsJobDevmode then checks the finished block: if dmSize plus this value is not
        // kJobDevmodeSize, the block is freed and the call fails.
        const WORD extra = kJobDevmodeDriverExtra;
        if (Ddm_SetValue(setting::kDriverExtra, job, printerRecord, kDdmUint16, sizeof extra,
                         &extra) == kDdmOk &&
            Ui_IsJobDevmode(reinterpret_cast<DEVMODEW*>(job))) {
            *out = reinterpret_cast<DEVMODEW*>(job);
            // Ownership has passed to the caller; the null keeps the shared cleanup below from
            // freeing the block.
            job = nullptr;
            result = 1;
        }
    }
    if (job) GlobalFree(job);
    if (printerRecord) GlobalFree(printerRecord);
    Ddd_CloseModel(model);
    return result;
}
