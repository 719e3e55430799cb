// DMA_ calls for the 980-byte UserSettingInfo record: built from the PrinterDataRecord of the
// caller's context and applied back to it. Protected texts travel in their stored form.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "ddm/shared/user_setting_info.h"
#include "dma_support.h"
#include "plat/le_bytes.h"
#include "vqddm.h"

namespace {

// Only the PrinterDataRecord takes part; the container is never touched.
DmaContext PrinterOnly(const DmaContext& context) {
    // All other members stay zero, so the copy's container pointer is null; Ddm_ReadSetting
    // answers kDdmFailed for a container setting then. The record pointer is shared, so writes
    // through the copy reach the caller's record.
    DmaContext c{};
    c.printerRecord = context.printerRecord;
    return c;
}

DmaRecordField AsRecordField(const UsiField& f) {
    return {Ddmid{f.ddmid}, f.offset, f.size};
}

}  // namespace

extern "C" int WINAPI DMA_GetUserSettingInfo(DmaContext* context, BYTE* record, DWORD* size) {
    return Dma_Guarded([&]() -> int {
        if (size == nullptr) return kDmaFailed;
        if (record == nullptr) {
            // The size query is a null record with *size 0: it stores the needed size and still
            // answers kDmaSmall, not kDmaOk.
            if (*size != 0) return kDmaFailed;
            *size = kUserSettingInfoSize;
            return kDmaSmall;
        }
        // A buffer that is too short leaves *size as it was. A larger one is accepted, and only
        // its first kUserSettingInfoSize bytes are cleared.
        if (*size < kUserSettingInfoSize) return kDmaSmall;
        if (context == nullptr) return kDmaFailed;
        const DmaContext printer = PrinterOnly(*context);
        // From here on a failure leaves the caller's record cleared or partly filled, so its
        // contents count only after kDmaOk.
        std::memset(record, 0, kUserSettingInfoSize);
        le::Store16(record, kUserSettingInfoVersion);

        // The name comes from the caller's own context, since the printer-only copy has zeros
        // there. The length is bounded by the rest of callerData, so a name without terminator is
        // not read past the array.
        const char* name = reinterpret_cast<const char*>(context->callerData + kDmaNameOffset);
        std::u16string wide;
        if (!Dma_AnsiToWide(name, strnlen(name, sizeof context->callerData - kDmaNameOffset),
                            &wide))
            return kDmaFailed;
        // The name field holds 31 characters and a terminator; a longer name is cut there.
        wide.resize(std::min<std::size_t>(wide.size(), kUsiNameBytes / 2 - 1));
        Dma_WriteWideField(record + kUsiNameOffset, kUsiNameBytes, wide);

        for (const UsiFieldList* list : {&kUsiHeaderFields, &kUsiBlock1Fields, &kUsiBlock2Fields}) {
            for (std::size_t i = 0; i < list->count; ++i) {
                if (!Dma_FieldFromSettings(&printer, AsRecordField(list->fields[i]), record))
                    return kDmaFailed;
            }
        }
        return kDmaOk;
    });
}

extern "C" int WINAPI DMA_SetUserSettingInfo(DmaContext* context, const BYTE* record) {
    return Dma_Guarded([&]() -> int {
        if (record == nullptr || context == nullptr) return kDmaFailed;
        DmaContext printer = PrinterOnly(*context);
        std::unique_ptr<std::uint8_t[]> work(new (std::nothrow)
                                                 std::uint8_t[kUserSettingInfoSize]());
        if (!work) return kDmaFailed;
        std::uint64_t accountMode = 0;
        std::uint32_t width = 0;
        // The mode comes from the printer's current settings, before any field is applied. Only
        // the value 1 passes 1 to the upgrade; a 2, for example, passes 0.
        if (!Dma_ReadNumber(&printer, Ddmid{setting::kAccountMode}, &accountMode, &width))
            return kDmaFailed;
        if (Usr_UpgradeUserSettingInfo(record, work.get(), accountMode == 1 ? 1 : 0) != 1)
            return kDmaFailed;
        // The header fields that DMA_GetUserSettingInfo fills are not applied back. Fields are
        // written in turn without rollback, so those before a failing one stay changed.
        for (const UsiFieldList* list : {&kUsiBlock1Fields, &kUsiBlock2Fields}) {
            for (std::size_t i = 0; i < list->count; ++i) {
                if (!Dma_FieldToSettings(&printer, AsRecordField(list->fields[i]), work.get()))
                    return kDmaFailed;
            }
        }
        return kDmaOk;
    });
}
