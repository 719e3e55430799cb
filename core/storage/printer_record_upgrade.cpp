// Upgrade of a stored PrinterDataRecord. The stored bytes are staged into a zero-filled record
// bounded by what the store handed out, so a record shorter than its own size field neither
// reads past its end nor passes for complete: its prefix copy falls short and it ends in the
// defaults. The stored record itself is never changed.
#include "core/storage/printer_record_upgrade.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/model/model_data.h"
#include "core/model/model_file.h"
#include "core/model/model_queries.h"
#include "core/settings/feature_defaults.h"
#include "core/settings/settings_access.h"
#include "plat/le_bytes.h"
#include "setting_ids.h"

namespace {

// Turns the stored bytes of a settings record into a current record in `destination`.
// Dmv_UpgradePrinterData stages the bytes, reads the versions and picks a path: the defaults for
// another model or a newer record, a copy for an equal version, the upgrade steps from
// kIntermediateRecordVersion on, and for older records a conversion whose result goes through the
// same steps. It answers 1 for a copy, 0 for an upgrade, 2 for the defaults and -1 when an
// argument is missing or the defaults cannot be built.
constexpr WORD kFamilyMask = 0xFFF0;
constexpr WORD kEarlyPaperEntries = 1608;  // the current positions end here in early records
constexpr WORD kTenPapersFrom = 0x4006;
constexpr int kTenPapers = 10, kFivePapers = 5;
// Width and length of two bytes each, then the name: 2 + 2 + 30 = 34.
constexpr WORD kPaperEntrySize = 34;
constexpr WORD kPaperNameBytes = 30;
// Three parallel arrays of five: widths from 896, lengths from 896 + 5 * 2 = 906, names from 906 +
// 5 * 2 = 916.
constexpr WORD kOldWidths = 896, kOldLengths = 906, kOldNames = 916;
constexpr WORD kHeaderAttributeMask = 12;

using Record = std::unique_ptr<BYTE[]>;
// Zero-filled by the trailing parentheses, and null instead of an exception when memory runs out,
// so callers test the result.
Record NewRecord() {
    return Record(new (std::nothrow) BYTE[kPrinterDataRecordSize]());
}

void* Mutable(const void* p) {
    return const_cast<void*>(p);
}
// Drops the low four bits: 0x37 belongs to family 0x30.
WORD Family(WORD code) {
    return code & kFamilyMask;
}

bool Read(const void* record, WORD ddmid, LONG* value) {
    return Ddm_GetInt(ddmid, nullptr, Mutable(record), value) == 1;
}
// Keeps the low 16 bits; `value` is left alone when the read fails.
bool ReadWord(const void* record, WORD ddmid, WORD* value) {
    LONG v = 0;
    if (!Read(record, ddmid, &v)) return false;
    *value = static_cast<WORD>(v);
    return true;
}
// Written under the setting's own type, whatever its width.
bool Write(void* record, WORD ddmid, DWORD value) {
    // The first call serves to learn the type; the value it read is then overwritten. On a
    // little-endian machine the low bytes come first, so the slot's address also serves for
    // narrower types.
    WORD type = 0;
    LONG length = 0;
    ULONGLONG slot = 0;
    if (Ddm_GetValue(ddmid, nullptr, record, &type, &length, &slot) != kDdmOk) return false;
    slot = value;
    return Ddm_SetValue(ddmid, nullptr, record, type, static_cast<LONG>(Ddm_TypeWidth(type)),
                        &slot) == kDdmOk;
}
// `maxChars` may be at most 15, which leaves room for the terminator. A stored name that fills all
// 15 characters has no zero of its own: n ends at 15 and 32 bytes are passed.
bool WriteText(void* record, WORD ddmid, const BYTE* bytes, int maxChars) {
    WCHAR text[kPaperNameBytes / 2 + 1] = {};
    int n = 0;
    while (n < maxChars && (text[n] = le::Load16(bytes + 2 * n)) != 0)
        ++n;
    text[n] = 0;
    const WCHAR* value = text;
    return Ddm_SetValue(ddmid, nullptr, record, kDdmText, (n + 1) * 2, &value) == kDdmOk;
}
bool Reset(ModelHandle* model, void* record, WORD ddmid) {
    return Ddm_ResetToDefault(model, nullptr, ddmid, record) == 1;
}

// The counterpart of ReadWord that asks the model's defaults instead of a record.
bool DefaultWord(ModelHandle* model, WORD ddmid, WORD* value) {
    WORD type = 0;
    LONG size = 0;
    ULONGLONG slot = 0;
    if (Ddm_GetDefault(model, ddmid, &type, &size, &slot) != kDefaultFound) return false;
    *value = static_cast<WORD>(slot);
    return true;
}

// Accepts a null record, so a failed NewRecord shows up here as false.
bool BuildDefaults(ModelHandle* model, void* record) {
    return record && Ddm_FillDefaults(model, nullptr, record, kNoPrinterName) == 1;
}

int Fallback(ModelHandle* model, void* destination) {
    return BuildDefaults(model, destination) ? 2 : -1;
}

// Like the other derivation steps, answers 1 when done or not needed and 0 on failure. The value
// depends on the model family: code 0x37 counts as 0x30 and gets 1. A family not listed, with
// stapling set, is a failure and sends the whole record to the defaults.
int DeriveOptionFinisher(WORD v, WORD code, const void* source, void* destination) {
    if (v >= 0x5011) return 1;
    LONG x = 0;
    if (!Read(source, setting::kFinisherStaple, &x)) return 0;
    if (x == 0) return 1;
    BYTE value = 0;
    switch (Family(code)) {
        case 0x20:
            value = 4;
            break;
        case 0x30:
        case 0x40:
        case 0xA0:
        case 0x110:
            value = 1;
            break;
        case 0x190:
            value = 2;
            break;
        default:
            return 0;
    }
    return Write(destination, setting::kOptionFinisher, value) ? 1 : 0;
}

int DeriveMemorySelect(WORD v, WORD code, ModelHandle* model, const void* source,
                       void* destination) {
    if (v >= 0x5005) return 1;
    LONG a = 0, b = 0;
    if (!Read(source, 4104, &a) || !Read(source, 4117, &b)) return 0;
    // The item number starts at 1, becomes 2 when 4104 is set except on code 0x37, and goes up by
    // one when 4117 is set. With both set it is 3, or 2 on code 0x37.
    WORD n = 1;
    if (a != 0 && code != 0x37) n = 2;
    if (b != 0) ++n;
    BYTE value = 0;
    ItemCopy* copy = nullptr;
    int error = 0;
    // The first byte of the model's item is the value. When the item cannot be had, 0 is written
    // and the step still succeeds.
    if (Ddd_GetFeatureItem(model, setting::kOptionMemorySelect, n, &copy, &error) == 1) {
        void* bytes = nullptr;
        if (Ddd_ReadFeatureItem(copy, &bytes, nullptr, nullptr, nullptr) == 1 && bytes)
            value = *static_cast<const BYTE*>(bytes);
        Ddd_FreeFeatureItem(&copy);
    }
    return Write(destination, setting::kOptionMemorySelect, value) ? 1 : 0;
}

int DeriveInTray(WORD v, WORD code, const void* source, void* destination) {
    if (v >= 0x5010) return 1;
    LONG a = 0, b = 0, c = 0;
    if (!Read(source, 4105, &a) || !Read(source, 4106, &b) || !Read(source, 4107, &c)) return 0;
    if (Family(code) != 0x30) return 1;
    // Tested in order, so 4107 outranks 4106, which outranks 4105: with 4105 and 4106 set and 4107
    // clear the value is 2. Code 0x37 gets 2 whatever the three hold.
    const BYTE value = code == 0x37 ? 2 : c ? 3 : b ? 2 : a ? 1 : 0;
    return Write(destination, 4357, value) ? 1 : 0;
}

// Splits the old owner kind into account mode and kind. 5 and 6 turn account mode on; 1 becomes 7;
// 5 returns the kind to its default and puts 7 in the alternate; other kinds stay as the prefix
// copy left them. The old kind is read from `source`, which these writes do not touch.
int UpgradeOwnerKind(WORD v, ModelHandle* model, const void* source, void* destination) {
    if (v >= 0x5010) return 1;
    LONG x = 0;
    if (!Read(source, setting::kOwnerKind, &x)) return 0;
    if (!Write(destination, setting::kAccountMode, x == 5 || x == 6 ? 1 : 0)) return 0;
    if (x == 1) return Write(destination, setting::kOwnerKind, 7) ? 1 : 0;
    if (x == 5)
        return Reset(model, destination, setting::kOwnerKind) &&
                       Write(destination, setting::kOwnerKindAlternate, 7)
                   ? 1
                   : 0;
    return 1;
}

// (model family, setting 5125) → setting 8205.
struct Derived8205 {
    WORD family;
    LONG value5125;
    DWORD result;
};
constexpr Derived8205 kDerived8205[] = {{0x10, 0, 0x01010501}, {0x10, 1, 0x01010702}};

}  // namespace

int Dmv_ReadPrinterDataVersions(const void* stored, PrinterVersionInfo* storedInfo,
                                PrinterVersionInfo* currentInfo, ModelHandle* model) {
    *storedInfo = {};
    *currentInfo = {};
    // Stops at the first value that cannot be had, leaving the remaining fields zero.
    if (!ReadWord(stored, setting::kPrinterDataLayoutId, &storedInfo->layoutId) ||
        !ReadWord(stored, setting::kPrinterDataVersion, &storedInfo->version) ||
        !ReadWord(stored, setting::kPrinterDataSize, &storedInfo->size) ||
        !DefaultWord(model, setting::kPrinterDataLayoutId, &currentInfo->layoutId) ||
        !DefaultWord(model, setting::kPrinterDataVersion, &currentInfo->version) ||
        !DefaultWord(model, setting::kPrinterDataSize, &currentInfo->size) ||
        !DefaultWord(model, setting::kModelCode, &currentInfo->modelCode))
        return 0;
    // Records of these versions did not carry the code that tells their model apart.
    const WORD v = storedInfo->version;
    // Taking over the current code lets such a record pass the model comparison in
    // Dmv_UpgradePrinterData.
    if ((v == 0x4005 && currentInfo->modelCode == 0x73) ||
        (v == 0x5100 && Family(currentInfo->modelCode) == 0x350) || v < 0x4003) {
        storedInfo->modelCode = currentInfo->modelCode;
        return 1;
    }
    return ReadWord(stored, setting::kModelCode, &storedInfo->modelCode) ? 1 : 0;
}

// Returns the number of bytes copied, or -1 when a header field cannot be written. The caller
// takes any number other than the stored size as an incomplete record.
int Dmv_CopyPrinterDataPrefix(const PrinterVersionInfo& storedInfo, const void* source,
                              const PrinterVersionInfo& currentInfo, void* destination,
                              DWORD readLength) {
    // The smallest bound wins: a record that claims 4000 bytes but had 3000 read yields 3000, and
    // so falls short of its claim.
    const size_t length =
        std::min<size_t>({storedInfo.size, currentInfo.size, readLength, kPrinterDataRecordSize});
    std::memcpy(destination, source, length);
    // The copy brought the old header fields along, so the current ones are written after it.
    if (!Write(destination, setting::kPrinterDataLayoutId, currentInfo.layoutId) ||
        !Write(destination, setting::kPrinterDataVersion, currentInfo.version) ||
        !Write(destination, setting::kPrinterDataSize, currentInfo.size) ||
        !Write(destination, setting::kModelCode, currentInfo.modelCode))
        return -1;
    return static_cast<int>(length);
}

// Answers 0 when upgraded, 2 when `destination` holds the defaults and -1 when these could not be
// built. `source` has to be a different record from `destination`.
int Dmv_UpgradePrinterDataSteps(const PrinterVersionInfo& storedInfo, const void* source,
                                DWORD readLength, const PrinterVersionInfo& currentInfo,
                                void* destination, ModelHandle* model) {
    // Kept apart from `destination`, so that a failure at a later step can replace the
    // half-upgraded record as a whole.
    Record defaults = NewRecord();
    if (!BuildDefaults(model, defaults.get())) return -1;
    const auto useDefaults = [&] {
        std::memcpy(destination, defaults.get(), kPrinterDataRecordSize);
        return 2;
    };
    // The defaults go in first: whatever lies beyond the stored prefix keeps them.
    useDefaults();
    if (Dmv_CopyPrinterDataPrefix(storedInfo, source, currentInfo, destination, readLength) !=
        storedInfo.size)
        return useDefaults();
    const WORD v = storedInfo.version;
    const WORD code = currentInfo.modelCode;
    bool ok = true;
    LONG x = 0;
    // In this version a sheet count of 0 is replaced by the default; other counts stay.
    if (v == 0x5002)
        ok = Read(destination, setting::kSubBookletSheets, &x) &&
             (x != 0 || Reset(model, destination, setting::kSubBookletSheets));
    // Each step stands before `&& ok`, so it runs even after an earlier failure. One failure is
    // enough to discard the result at the end.
    ok = DeriveOptionFinisher(v, code, source, destination) == 1 && ok;
    ok = DeriveMemorySelect(v, code, model, source, destination) == 1 && ok;
    ok = DeriveInTray(v, code, source, destination) == 1 && ok;
    ok = UpgradeOwnerKind(v, model, source, destination) == 1 && ok;
    // Both counting settings return to their defaults whatever the stored version.
    ok = Reset(model, destination, setting::kColorCountingJob) &&
         Reset(model, destination, setting::kColorCountingPrinter) && ok;
    // Setting 4097 carries over as a plain flag: 3 becomes 1, 0 stays 0.
    if (v < 0x5040) ok = Read(source, 4097, &x) && Write(destination, 4362, x != 0 ? 1 : 0) && ok;
    return ok ? 0 : useDefaults();
}

// Lays an early record over the defaults in `scratch`, moving the papers to their current
// settings. On 0 `scratch` may be half converted and is not to be used.
int Dmv_ConvertEarlyPrinterData(const PrinterVersionInfo& storedInfo, const BYTE* stored,
                                DWORD readLength, const PrinterVersionInfo& intermediateInfo,
                                void* scratch, ModelHandle* model) {
    if (!BuildDefaults(model, scratch)) return 0;
    BYTE* out = static_cast<BYTE*>(scratch);
    const WORD v = storedInfo.version;
    // Checks against the bytes really read, not the size the record claims.
    const auto inside = [&](size_t offset, size_t width) { return offset + width <= readLength; };
    if (v < kTenPapersFrom) {
        // Before 0x4006 everything is copied at its old position, and the papers are picked out of
        // their arrays further down.
        std::memcpy(out, stored,
                    std::min<size_t>({storedInfo.size, readLength, kPrinterDataRecordSize}));
    } else {
        // From 0x4006 on the copy stops where the paper entries begin, since these have to be
        // written setting by setting.
        std::memcpy(out, stored, std::min<size_t>(kEarlyPaperEntries, readLength));
        for (int i = 0; i < kTenPapers; ++i) {
            // Entry 3 starts at 1608 + 3 * 34 = 1710, with its length at 1712 and its name at
            // 1714.
            const size_t at = kEarlyPaperEntries + static_cast<size_t>(i) * kPaperEntrySize;
            if (!inside(at, kPaperEntrySize)) break;  // not stored: the default stays
            if (!Write(scratch, setting::kSlotWidth + i, le::Load16(stored + at)) ||
                !Write(scratch, setting::kSlotLength + i, le::Load16(stored + at + 2)) ||
                !WriteText(scratch, setting::kSlotName + i, stored + at + 4, kPaperNameBytes / 2))
                return 0;
        }
    }
    // The copy may have replaced the size with the old one.
    if (!Write(scratch, setting::kPrinterDataSize, intermediateInfo.size)) return 0;
    bool ok = true;
    if (v == 0x0100) {
        const DWORD mask = Ddd_GetAttributeNumber(model->model, kHeaderAttributeMask, 4, 0);
        // The bit number is the setting's distance from 4097, so 4097 itself would be bit 0.
        if (mask & (1u << (setting::kOptionDuplex - 4097)))
            ok = Write(scratch, setting::kOptionDuplex, 1);
    }
    if (v == 0x4001 || v == 0x4002 || (v == 0x4005 && intermediateInfo.modelCode == 0x73))
        ok = Write(scratch, setting::kModelCode, intermediateInfo.modelCode) && ok;
    if (v <= 0x3000) {
        LONG x = 0;
        if (!Read(scratch, 5125, &x)) {
            ok = false;
        } else {
            // Family 0x10 with 5125 at 1 gives 0x01010702. A pair without a row leaves the
            // interface version as it is.
            for (const Derived8205& row : kDerived8205)
                if (row.family == Family(intermediateInfo.modelCode) && row.value5125 == x)
                    ok = Write(scratch, setting::kInterfaceVersion, row.result) && ok;
        }
    }
    if (v < 0x4005) ok = Reset(model, scratch, 8206) && ok;
    if (v < kTenPapersFrom) {
        // Reads from `stored`, so writes into `scratch` cannot disturb what is still to be read.
        // Paper 2 has its width at 900, its length at 910 and its name at 976. A field that was
        // not read is skipped without failing, and slots after the fifth are not written here.
        for (int i = 0; i < kFivePapers && ok; ++i) {
            if (inside(kOldWidths + 2 * i, 2))
                ok = Write(scratch, setting::kSlotWidth + i,
                           le::Load16(stored + kOldWidths + 2 * i));
            if (ok && inside(kOldLengths + 2 * i, 2))
                ok = Write(scratch, setting::kSlotLength + i,
                           le::Load16(stored + kOldLengths + 2 * i));
            const size_t name = kOldNames + static_cast<size_t>(i) * kPaperNameBytes;
            if (ok && inside(name, kPaperNameBytes))
                ok = WriteText(scratch, setting::kSlotName + i, stored + name, kPaperNameBytes / 2);
        }
    }
    return ok ? 1 : 0;
}

int Dmv_UpgradePrinterData(const BYTE* stored, DWORD storedLength, void* destination,
                           ModelHandle* model) {
    if (!stored || !destination || !model) return -1;
    Record staged = NewRecord();
    // Needed for early records alone, so a failed allocation is left to that path, where it leads
    // to the defaults.
    Record scratch = NewRecord();
    if (!staged) return Fallback(model, destination);
    const DWORD readLength = std::min<DWORD>(storedLength, kPrinterDataRecordSize);
    std::memcpy(staged.get(), stored, readLength);

    PrinterVersionInfo storedInfo, currentInfo;
    if (Dmv_ReadPrinterDataVersions(staged.get(), &storedInfo, &currentInfo, model) != 1)
        return Fallback(model, destination);
    // The codes are compared whole, not by family: 0x30 and 0x37 count as different models.
    if (storedInfo.modelCode != currentInfo.modelCode || storedInfo.version > currentInfo.version)
        return Fallback(model, destination);
    // With equal versions the bytes are taken as they are; at most the layout id is rewritten.
    if (storedInfo.version == currentInfo.version) {
        // Bytes not read stay the defaults rather than whatever the buffer held.
        if (readLength < kPrinterDataRecordSize && !BuildDefaults(model, destination)) return -1;
        std::memcpy(destination, staged.get(), readLength);
        if (storedInfo.layoutId != currentInfo.layoutId &&
            !Write(destination, setting::kPrinterDataLayoutId, currentInfo.layoutId))
            return Fallback(model, destination);
        return 1;
    }
    // Stays -1 when `scratch` is null or the conversion fails, which leads to the defaults below.
    int result = -1;
    if (storedInfo.version >= kIntermediateRecordVersion) {
        result = Dmv_UpgradePrinterDataSteps(storedInfo, staged.get(), readLength, currentInfo,
                                             destination, model);
    } else if (scratch) {
        // Describes the converted record: the current layout, size and model under the
        // intermediate version, so that the steps choose their work by that version.
        PrinterVersionInfo intermediate = currentInfo;
        intermediate.version = kIntermediateRecordVersion;
        if (Dmv_ConvertEarlyPrinterData(storedInfo, staged.get(), readLength, intermediate,
                                        scratch.get(), model) == 1) {
            // The steps go on from the intermediate record, of the current size.
            PrinterVersionInfo from = intermediate;
            from.size = currentInfo.size;
            result = Dmv_UpgradePrinterDataSteps(from, scratch.get(), kPrinterDataRecordSize,
                                                 currentInfo, destination, model);
        }
    }
    // After -1 the defaults are tried directly in `destination`. This can succeed where the steps
    // failed to allocate a record of their own.
    if (result == 0 || result == 2) return result;
    return Fallback(model, destination);
}
