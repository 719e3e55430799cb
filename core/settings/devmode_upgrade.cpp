// Upgrade of stored DEVMODEs and settings containers. The stored DEVMODE is staged into a
// zero-filled container bounded by its own dmSize + dmDriverExtra before anything reads it, so
// a short or lying DEVMODE reads as zeros past its end and never past its bytes. A step that
// fails replaces the DEVMODE by the printer's defaults, except the printer-level part, which
// the user may not be allowed to write: then only that save is skipped, and a save that fails
// costs the user's DEVMODE nothing either.
#include "core/settings/devmode_upgrade.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/model/model_defaults.h"
#include "core/model/model_file.h"
#include "core/model/model_owners.h"
#include "core/settings/devmode_merge.h"
#include "core/settings/early_layouts.h"
#include "core/settings/feature_defaults.h"
#include "core/settings/settings_access.h"
#include "core/settings/typed_values.h"
#include "plat/le_bytes.h"
#include "plat/owners.h"
#include "setting_ids.h"

namespace {

// Clears the low four bits of a model code, so that codes 0x20 to 0x2F all compare equal to
// kFamilyResets271.
constexpr WORD kFamilyMask = 0xFFF0;
constexpr WORD kFamilyResets271 = 0x20;
// The three "Before" bounds are exclusive: a DEVMODE whose private version equals the bound
// already has the newer form, and the step leaves it alone.
constexpr WORD kPackedFlagsBefore = 0x5005;
constexpr WORD kFlag1328Before = 0x5040;
constexpr WORD kPrinterDataBefore = 0x5005;
constexpr DWORD kCapabilityFlag1328 = 0xFFFF0000 + 45;
// Four bytes of versions plus 64 bytes of model name. Dmv_ReadDevmodeVersions wants dmDriverExtra
// above this, so 69 is the smallest value it accepts.
constexpr WORD kShortestPrivatePart = 68;  // the versions and the model name

// Printer-level setting → DEVMODE or device-record setting.
struct MovedSetting {
    // Read from the printer data record, then written under the second id with the type and length
    // it was read with.
    WORD from;
    WORD to;
};
constexpr MovedSetting kMovedSettings[] = {{5651, 456},  {5652, 457},  {5649, 1332}, {5648, 1333},
                                           {5650, 1334}, {5653, 1859}, {5654, 1860}};

// Not owned and not locked: a store that is set here must outlive every upgrade that uses it, and
// callers must not swap it while one runs.
const UpgradePrinterStore* g_store = &kPrinterUpgradeStore;

// May hold null when the allocation fails. FillDefaults accepts that and reports false, while
// other users have to test it themselves.
GlobalPtr<> NewContainer() {
    return GlobalPtr<>(Ddm_AllocContainer(kContainerFull));
}

BYTE* Bytes(void* p) {
    return static_cast<BYTE*>(p);
}
const BYTE* Bytes(const void* p) {
    return static_cast<const BYTE*>(p);
}
void* Mutable(const void* p) {
    return const_cast<void*>(p);
}

// Keeps only the low 16 bits of the setting. On failure *value is left as it was, so callers must
// test the result.
bool ReadWord(const void* container, WORD ddmid, WORD* value) {
    LONG v = 0;
    if (Ddm_GetInt(ddmid, Mutable(container), nullptr, &v) != 1) return false;
    *value = static_cast<WORD>(v);
    return true;
}

bool WriteNumber(void* container, WORD ddmid, WORD type, DWORD value) {
    return Ddm_SetValueOfType(container, nullptr, ddmid, type, value) == kDdmOk;
}

bool ReadFlag(const void* container, WORD ddmid, LONG* value) {
    return Ddm_GetInt(ddmid, Mutable(container), nullptr, value) == 1;
}

// A default number of the model; false when it has none.
bool DefaultWord(ModelHandle* model, WORD ddmid, WORD* value) {
    // A text or font default comes back through the slot as something that must be released, so it
    // is freed here before the refusal. Other types are numbers held in the slot itself, cut to 16
    // bits.
    WORD type = 0;
    LONG size = 0;
    ULONGLONG slot = 0;
    if (Ddm_GetDefault(model, ddmid, &type, &size, &slot) != kDefaultFound) return false;
    if (type == kDdmText || type == kDdmFont) {
        Ddm_FreeDefault(ddmid, &slot, type);
        return false;
    }
    *value = static_cast<WORD>(slot);
    return true;
}

// The name buffer needs room for kModelNameChars + 1 characters, because the terminator is written
// after a name of full length. A longer default is cut.
bool DefaultModelName(ModelHandle* model, WCHAR* name) {
    WORD type = 0;
    LONG size = 0;
    ULONGLONG slot = 0;
    if (Ddm_GetDefault(model, setting::kModelName, &type, &size, &slot) != kDefaultFound)
        return false;
    const auto* text = static_cast<const WCHAR*>(Ddm_SlotPointer(&slot));
    const bool ok = type == kDdmText && text != nullptr;
    if (ok) {
        int n = 0;
        while (n < kModelNameChars && text[n] != 0) {
            name[n] = text[n];
            ++n;
        }
        name[n] = 0;
    }
    // Released only after the copy, since text points at what the slot holds, and released as well
    // when the type turned out to be wrong.
    Ddm_FreeDefault(setting::kModelName, &slot, type);
    return ok;
}

// The null test lets callers pass the result of NewContainer straight in and handle a failed
// allocation and failed defaults in one place.
bool FillDefaults(ModelHandle* model, void* container, const WCHAR* printerName) {
    return container && Ddm_FillDefaults(model, container, nullptr, printerName) == 1;
}

// Stops at the end of the DEVMODE part, so the device record that follows it in the target
// container keeps its bytes.
void CopyDevmodePart(void* to, const void* from) {
    std::memcpy(to, from, kDriverDevmodeSize);
}

// Builds the defaults in scratch first, so destination is not touched when they cannot be filled.
// Whatever scratch held is lost.
int Fallback(ModelHandle* model, void* scratch, const WCHAR* printerName, void* destination) {
    if (!FillDefaults(model, scratch, printerName)) return kDmUpgradeFailed;
    CopyDevmodePart(destination, scratch);
    return kDmReplacedByDefaults;
}

WORD Family(WORD code) {
    return code & kFamilyMask;
}

}  // namespace

// Passing null brings back the built-in store, so g_store never becomes null through this call.
void Dmv_SetUpgradePrinterStore(const UpgradePrinterStore* store) {
    g_store = store ? store : &kPrinterUpgradeStore;
}
const UpgradePrinterStore* Dmv_GetUpgradePrinterStore() {
    return g_store;
}

// Tries for full access first and falls back to the default access, because reading the printer's
// data is still useful to a user who may not write it. writable_ is set only on the first path,
// and it decides whether the device record is saved later. A null name opens nothing.
UpgradePrinter::UpgradePrinter(const WCHAR* printerName) {
    if (!printerName) return;
    // OpenPrinterW takes a pointer to non-const characters, so it gets a private copy of the name.
    std::u16string name = printerName;
    PRINTER_DEFAULTSW full{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (OpenPrinterW(name.data(), &handle_, &full)) {
        writable_ = true;
        return;
    }
    // Cleared after each failed open, because the destructor closes any handle that is not null.
    handle_ = nullptr;
    if (!OpenPrinterW(name.data(), &handle_, nullptr)) handle_ = nullptr;
}

UpgradePrinter::~UpgradePrinter() {
    if (handle_) ClosePrinter(handle_);
}

// Expects stored to be a whole staged container, not a bare DEVMODE. On 0 the two structures may
// be partly filled and should not be used; Dmv_UpgradeDevmode then turns to the defaults.
int Dmv_ReadDevmodeVersions(ModelHandle* model, const void* stored, DevmodeVersionInfo* storedInfo,
                            DevmodeVersionInfo* currentInfo) {
    *storedInfo = {};
    *currentInfo = {};
    if (!ReadWord(stored, setting::kDevmodeSize, &storedInfo->dmSize) ||
        !ReadWord(stored, setting::kSpecVersion, &storedInfo->dmSpecVersion) ||
        !ReadWord(stored, setting::kDriverExtra, &storedInfo->dmDriverExtra))
        return 0;
    // A private part this short cannot hold the versions and the name with anything after them, so
    // the values below would not describe a usable DEVMODE.
    if (storedInfo->dmDriverExtra <= kShortestPrivatePart) return 0;
    if (!ReadWord(stored, setting::kPrivateVersion, &storedInfo->privateVersion) ||
        !ReadWord(stored, setting::kLayoutId, &storedInfo->layoutId))
        return 0;
    // Taken raw: a name of another layout need not be terminated. The stage holds the
    // DEVMODE inside a whole container, so the 64 bytes are there (zeros past its end).
    const size_t at = static_cast<size_t>(storedInfo->dmSize) + 4;
    // The name is found from the DEVMODE's own dmSize: with 220 it starts at byte 224. If it would
    // cross the end of the container it stays empty, and the later name comparison deals with
    // that.
    if (at + 64 <= kSettingsContainerSize) {
        for (int n = 0; n < kModelNameChars; ++n) {
            // The structure was zeroed above, so a name that uses all kModelNameChars characters
            // is still terminated.
            storedInfo->modelName[n] = le::Load16(Bytes(stored) + at + 2 * n);
            if (storedInfo->modelName[n] == 0) break;
        }
    }
    // Every one of these is needed for the comparisons that follow; a single missing or
    // non-numeric default makes the whole read fail.
    return DefaultWord(model, setting::kDevmodeSize, &currentInfo->dmSize) &&
                   DefaultWord(model, setting::kSpecVersion, &currentInfo->dmSpecVersion) &&
                   DefaultWord(model, setting::kLayoutId, &currentInfo->layoutId) &&
                   DefaultWord(model, setting::kDriverExtra, &currentInfo->dmDriverExtra) &&
                   DefaultWord(model, setting::kPrivateVersion, &currentInfo->privateVersion) &&
                   DefaultModelName(model, currentInfo->modelName)
               ? 1
               : 0;
}

// Overlays the stored settings on a destination that already holds valid ones, while the
// destination keeps its own versions, sizes and layout id. It returns the bytes copied, which the
// caller compares with the stored total to detect a cut. With a destination of 220 + 1336, a
// source of 220 + 1000 returns 1220 and is complete, but 220 + 1500 returns 1556 instead of 1720.
// On -1 the destination may be half changed.
int Dmv_CopyDevmodeParts(const void* source, void* destination) {
    WORD driverVersion = 0, size = 0, extra = 0, version = 0, layout = 0, sourceSize = 0,
         sourceExtra = 0;
    if (!ReadWord(destination, setting::kDriverVersion, &driverVersion) ||
        !ReadWord(destination, setting::kDevmodeSize, &size) ||
        !ReadWord(destination, setting::kDriverExtra, &extra) ||
        !ReadWord(destination, setting::kPrivateVersion, &version) ||
        !ReadWord(destination, setting::kLayoutId, &layout) ||
        !ReadWord(source, setting::kDevmodeSize, &sourceSize) ||
        !ReadWord(source, setting::kDriverExtra, &sourceExtra))
        return -1;
    // Both sides are whole containers: neither copy may leave them.
    const size_t publicBytes = std::min<size_t>({size, sourceSize, kSettingsContainerSize});
    // If the source's public part is shorter, the fields past its end keep the destination's
    // values.
    std::memcpy(destination, source, publicBytes);
    // The copy has just overwritten these three with the source's numbers. They must describe the
    // destination's own layout again.
    if (!WriteNumber(destination, setting::kDriverVersion, kDdmUint16, driverVersion) ||
        !WriteNumber(destination, setting::kDevmodeSize, kDdmUint16, size) ||
        !WriteNumber(destination, setting::kDriverExtra, kDdmUint16, extra))
        return -1;
    // Each private part starts at its own side's dmSize, so the two offsets can differ. The
    // shorter length wins, and the two limits below keep the read and the write inside their
    // containers.
    size_t privateBytes = std::min<size_t>(extra, sourceExtra);
    privateBytes = std::min(privateBytes, kSettingsContainerSize -
                                              std::min<size_t>(sourceSize, kSettingsContainerSize));
    privateBytes = std::min(privateBytes, kSettingsContainerSize - size);
    std::memcpy(Bytes(destination) + size, Bytes(source) + sourceSize, privateBytes);
    // These two lie in the private part and can only be restored after it is copied. From here on
    // the destination announces the current version although its settings came from an older one.
    if (!WriteNumber(destination, setting::kPrivateVersion, kDdmUint16, version) ||
        !WriteNumber(destination, setting::kLayoutId, kDdmUint16, layout))
        return -1;
    return static_cast<int>(publicBytes + privateBytes);
}

// Folds two separate flags into one byte, the first as bit 0 and the second as bit 1: 1 and 1 give
// 3, 0 and 1 give 2. A value other than 1 counts as off. It reads from source, so earlier changes
// to destination do not affect it, and 1 also means there was nothing to do.
int Dmv_PackFlags454(const DevmodeVersionInfo& info, const void* source, void* destination) {
    if (info.privateVersion >= kPackedFlagsBefore) return 1;
    LONG a = 0, b = 0;
    if (!ReadFlag(source, setting::kMonochromeTextFlag, &a) ||
        !ReadFlag(source, setting::kMonochromeGraphicsFlag, &b))
        return 0;
    return WriteNumber(destination, setting::kMonochromeFilter, kDdmByte,
                       (a == 1 ? 1 : 0) + (b == 1 ? 2 : 0))
               ? 1
               : 0;
}

// Same packing and version bound as Dmv_PackFlags454, for the pair of grey flags.
int Dmv_PackFlags455(const DevmodeVersionInfo& info, const void* source, void* destination) {
    if (info.privateVersion >= kPackedFlagsBefore) return 1;
    LONG a = 0, b = 0;
    if (!ReadFlag(source, setting::kPureGreyTextFlag, &a) ||
        !ReadFlag(source, setting::kPureGreyGraphicsFlag, &b))
        return 0;
    return WriteNumber(destination, setting::kPureGreyAsGrey, kDdmByte,
                       (a == 1 ? 1 : 0) + (b == 1 ? 2 : 0))
               ? 1
               : 0;
}

// Rewrites one old flag as a combination of other settings, only for models with the capability. A
// failed write can leave part of the combination in destination, so the caller has to discard it
// when this returns 0.
int Dmv_UpgradeFlag1328(ModelHandle* model, const DevmodeVersionInfo& info, const void* source,
                        void* destination) {
    if (info.privateVersion >= kFlag1328Before || !model ||
        Ddd_HasCapability(model->model, kCapabilityFlag1328) != 1)
        return 1;
    LONG mode = 0, flag = 0;
    if (!ReadFlag(source, setting::kPageLayout, &mode)) return 0;
    // Outside page layout 2 the old flag is switched off, whatever was stored.
    if (mode != 2) return WriteNumber(destination, setting::kBooklet, kDdmFlag32, 0) ? 1 : 0;
    if (!ReadFlag(source, setting::kBooklet, &flag)) return 0;
    // Layout 2 with the flag off needs no translation, and destination keeps what was copied.
    if (flag == 0) return 1;
    // The old flag is replaced by these values together: the flag goes to 0 and the other three
    // settings take over.
    return WriteNumber(destination, setting::kBooklet, kDdmFlag32, 0) &&
                   WriteNumber(destination, setting::kStaple, kDdmUint16, 11) &&
                   WriteNumber(destination, setting::kDestinationInput448, kDdmByte, 5) &&
                   WriteNumber(destination, setting::kBookletSelect, kDdmByte, 2)
               ? 1
               : 0;
}

// Returns 1 both on success and when the printer's data cannot be reached, leaving destination
// unchanged in the latter case. It returns 0 only when memory runs out or a setting cannot be
// moved, which makes the caller drop the conversion. The destination must be a whole container,
// because its device record may be read below.
int Dmv_MoveFromPrinterData(const WCHAR* printerName, ModelHandle* model,
                            const DevmodeVersionInfo& info, void* destination) {
    if (info.privateVersion >= kPrinterDataBefore) return 1;
    // The settings live on at printer level; a user who cannot read them or write the
    // device record keeps the DEVMODE as converted so far.
    const UpgradePrinterStore* store = g_store;
    if (!store) return 1;
    UpgradePrinter printer(printerName);
    if (!printer.handle()) return 1;
    std::unique_ptr<BYTE[]> record(new (std::nothrow) BYTE[kPrinterDataRecordSize]());
    GlobalPtr<> scratch = NewContainer();
    if (!record || !scratch) return 0;
    if (store->loadPrinterData(printer.handle(), model, record.get()) != 1) return 1;
    // Works on a copy, so a move that fails halfway leaves destination as it was.
    CopyDevmodePart(scratch.get(), destination);
    // When the printer has no readable device record, the one behind the destination's DEVMODE
    // part stands in, so the moved settings still land in a filled record.
    if (store->loadDeviceRecord(printer.handle(), model,
                                Bytes(scratch.get()) + kDriverDevmodeSize) != 1)
        std::memcpy(Bytes(scratch.get()) + kDriverDevmodeSize,
                    Bytes(destination) + kDriverDevmodeSize, kDeviceRecordSize);
    for (const MovedSetting& pair : kMovedSettings) {
        WORD type = 0;
        LONG length = 0;
        ULONGLONG value = 0;
        if (Ddm_GetValue(pair.from, nullptr, record.get(), &type, &length, &value) != kDdmOk ||
            Ddm_SetValue(pair.to, scratch.get(), nullptr, type, length, &value) != kDdmOk)
            return 0;
    }
    // A save that fails leaves the printer's record as it was; the DEVMODE is converted alike.
    if (printer.writable())
        store->saveDeviceRecord(printer.handle(), model, Bytes(scratch.get()) + kDriverDevmodeSize);
    // Only the DEVMODE part goes back. A moved setting that lives in the device record reaches the
    // printer through the save above and is not put into destination.
    CopyDevmodePart(destination, scratch.get());
    return 1;
}

// Returns -1 when not even the defaults could be filled, with destination untouched; otherwise
// destination ends up either converted or entirely default. storedInfo must describe source, since
// its sizes check the copy and its version selects the steps.
int Dmv_UpgradeDevmodeSteps(const WCHAR* printerName, ModelHandle* model,
                            const DevmodeVersionInfo& storedInfo, const void* source,
                            const DevmodeVersionInfo& currentInfo, void* destination) {
    (void)currentInfo;
    GlobalPtr<> defaults = NewContainer();
    if (!FillDefaults(model, defaults.get(), printerName)) return -1;
    // The defaults go in first: they fill what the source does not carry, and they supply the
    // sizes and versions that Dmv_CopyDevmodeParts preserves.
    CopyDevmodePart(destination, defaults.get());
    const int copied = Dmv_CopyDevmodeParts(source, destination);
    // Anything less than dmSize + dmDriverExtra means that part of the source did not fit, and -1
    // from a failed copy differs from that sum too. Half-copied settings are not kept.
    if (copied != static_cast<int>(storedInfo.dmSize) + storedInfo.dmDriverExtra) {
        CopyDevmodePart(destination, defaults.get());
        return kDmReplacedByDefaults;
    }
    bool ok = true;
    WORD code = 0;
    // A model code such as 0x2A belongs to family 0x20, and for that family the stored image mode
    // is dropped in favour of the default.
    if (!DefaultWord(model, setting::kModelCode, &code))
        ok = false;
    else if (Family(code) == kFamilyResets271)
        ok = Ddm_ResetToDefault(model, destination, setting::kImageMode, nullptr) == 1;
    // Zero covers both a stored zero and a DEVMODE that ended before this setting, as the stage
    // reads as zero there. Either way the default is used.
    LONG v350 = 0;
    if (!ReadFlag(source, setting::kImageTargetResolution, &v350))
        ok = false;
    else if (v350 == 0)
        ok =
            Ddm_ResetToDefault(model, destination, setting::kImageTargetResolution, nullptr) == 1 &&
            ok;
    // Every version step runs, each on what was stored.
    ok = Dmv_PackFlags454(storedInfo, source, destination) == 1 && ok;
    // The call stands to the left of && so that it runs even when an earlier step has failed,
    // while ok still remembers that failure.
    ok = Dmv_PackFlags455(storedInfo, source, destination) == 1 && ok;
    ok = Dmv_UpgradeFlag1328(model, storedInfo, source, destination) == 1 && ok;
    // Comes last because it starts from destination as the earlier steps left it and then copies
    // its result over it.
    ok = Dmv_MoveFromPrinterData(printerName, model, storedInfo, destination) == 1 && ok;
    if (ok) return kDmUpgradedBySteps;
    // One failed step discards all of them, so no mixture of old and new forms gets out.
    CopyDevmodePart(destination, defaults.get());
    return kDmReplacedByDefaults;
}

// Picks one of four routes by the stored version: defaults, a plain copy, the version steps, or
// conversion of an early layout followed by the steps. The result code tells the caller which one
// was taken, and Dmv_UpgradeStoredContainer relies on it to choose the device record.
int Dmv_UpgradeDevmode(const DEVMODEW* stored, void* destination, const WCHAR* printerName,
                       ModelHandle* model) {
    if (!destination) return kDmUpgradeFailed;
    // This may be null. Fallback and FillDefaults then report failure, and the early conversion
    // tests it itself.
    GlobalPtr<> scratch = NewContainer();
    auto staged = std::make_unique<StagedDevmode>();
    Dmv_StageDevmode(stored, staged.get());
    const void* source = staged->bytes;
    DevmodeVersionInfo storedInfo, currentInfo;
    if (!stored || Dmv_ReadDevmodeVersions(model, source, &storedInfo, &currentInfo) != 1)
        return Fallback(model, scratch.get(), printerName, destination);

    // A DEVMODE with another public layout, for another model, or with a version above the model's
    // cannot be converted by the steps, which only lead upwards. Letter case in the model name
    // does not matter.
    if (storedInfo.dmSize != currentInfo.dmSize ||
        storedInfo.dmSpecVersion != currentInfo.dmSpecVersion ||
        lstrcmpiW(storedInfo.modelName, currentInfo.modelName) != 0 ||
        storedInfo.privateVersion > currentInfo.privateVersion)
        return Fallback(model, scratch.get(), printerName, destination);

    if (storedInfo.privateVersion == currentInfo.privateVersion) {
        // Only what was stored: a short private part leaves the rest as the defaults.
        if (!FillDefaults(model, scratch.get(), printerName)) return kDmUpgradeFailed;
        // Laid down before the stored bytes so that a short DEVMODE is completed: with 220 + 1000,
        // the first 1220 bytes are the stored ones and the rest stay default.
        CopyDevmodePart(destination, scratch.get());
        const size_t length = std::min<size_t>(
            static_cast<size_t>(storedInfo.dmSize) + storedInfo.dmDriverExtra, kDriverDevmodeSize);
        std::memcpy(destination, source, length);
        // The copy brought in the shorter stored length, but the private part is now complete, so
        // the number is raised to match. Otherwise later readers would stop too early.
        if (storedInfo.dmDriverExtra < currentInfo.dmDriverExtra &&
            !WriteNumber(destination, setting::kDriverExtra, kDdmUint16, currentInfo.dmDriverExtra))
            return Fallback(model, scratch.get(), printerName, destination);
        if (storedInfo.layoutId != currentInfo.layoutId &&
            !WriteNumber(destination, setting::kLayoutId, kDdmUint16, currentInfo.layoutId))
            return Fallback(model, scratch.get(), printerName, destination);
        return kDmUsedAsStored;
    }

    // Stays -1 if no route produces a DEVMODE, which leads to the defaults at the end.
    int result = -1;
    if (storedInfo.privateVersion >= kFirstSteppedVersion) {
        result = Dmv_UpgradeDevmodeSteps(printerName, model, storedInfo, source, currentInfo,
                                         destination);
    } else if (scratch) {
        // Takes the current sizes but an older version number. The steps then check the converted
        // container against its real layout and still apply the changes made after the
        // intermediate version.
        DevmodeVersionInfo intermediate = currentInfo;
        intermediate.privateVersion = kIntermediateVersion;
        // The length is capped because the two stored sizes can add up to more than the stage
        // holds.
        const EarlyDevmode early{
            staged->bytes, static_cast<DWORD>(std::min<size_t>(
                               static_cast<size_t>(storedInfo.dmSize) + storedInfo.dmDriverExtra,
                               kSettingsContainerSize))};
        if (Dmv_ConvertEarlyDevmode(storedInfo, early, intermediate, scratch.get(), printerName,
                                    model) == 1) {
            // The steps read the intermediate container, not what was stored.
            auto converted = std::make_unique<StagedDevmode>();
            // The staged copy has eight zero bytes behind the container, which end a text without
            // a terminator. It also leaves scratch free for Fallback to refill.
            std::memcpy(converted->bytes, scratch.get(), kSettingsContainerSize);
            result = Dmv_UpgradeDevmodeSteps(printerName, model, intermediate, converted->bytes,
                                             currentInfo, destination);
        }
    }
    // A result of -1, or a failed early conversion, gets one more attempt at plain defaults.
    if (result == kDmUpgradedBySteps || result == kDmReplacedByDefaults) return result;
    return Fallback(model, scratch.get(), printerName, destination);
}

// Upgrades the DEVMODE part first and then selects a device record to match how that went. When
// the upgrade fails, this function writes no device record.
int Dmv_UpgradeStoredContainer(HANDLE printer, const void* stored, WORD storedLength,
                               void* destination) {
    if (!printer || !stored || !destination) return kDmUpgradeFailed;
    DWORD needed = 0;
    // This first call only asks for the buffer size and is expected to fail, so its return value
    // is ignored and needed is tested instead.
    GetPrinterW(printer, 1, nullptr, 0, &needed);
    if (needed == 0) return kDmUpgradeFailed;
    std::unique_ptr<BYTE[]> info(new (std::nothrow) BYTE[needed]());
    if (!info || !GetPrinterW(printer, 1, info.get(), needed, &needed)) return kDmUpgradeFailed;
    // Points into info, which therefore has to live until the last use of the name below.
    const WCHAR* name = reinterpret_cast<const PRINTER_INFO_1W*>(info.get())->pName;
    ModelPtr model(Ddd_OpenModel(printer));
    if (!model) return kDmUpgradeFailed;

    // The stored container is read only as far as it was stored.
    auto staged = std::make_unique<StagedDevmode>();
    // Bytes past storedLength stay zero, so a truncated container can be parsed like a whole one.
    std::memcpy(staged->bytes, stored, std::min<size_t>(storedLength, kSettingsContainerSize));
    const auto* storedDevmode = reinterpret_cast<const DEVMODEW*>(staged->bytes);
    const int r = Dmv_UpgradeDevmode(storedDevmode, destination, name, model.get());
    BYTE* deviceRecord = Bytes(destination) + kDriverDevmodeSize;
    if (r == kDmUsedAsStored) {
        // Only what was stored: a container cut short keeps the defaults past its end.
        GlobalPtr<> defaults = NewContainer();
        // If the defaults cannot be filled for a short container, the staged record is used, with
        // zeros where nothing was stored.
        if (storedLength < kSettingsContainerSize &&
            FillDefaults(model.get(), defaults.get(), name))
            std::memcpy(deviceRecord, Bytes(defaults.get()) + kDriverDevmodeSize,
                        kDeviceRecordSize);
        else
            std::memcpy(deviceRecord, staged->bytes + kDriverDevmodeSize, kDeviceRecordSize);
        // The test also keeps the subtraction below from wrapping when the container ends inside
        // the DEVMODE part.
        if (storedLength > kDriverDevmodeSize)
            std::memcpy(
                deviceRecord, Bytes(stored) + kDriverDevmodeSize,
                std::min<size_t>(storedLength, kSettingsContainerSize) - kDriverDevmodeSize);
    } else if (r == kDmUpgradedBySteps || r == kDmReplacedByDefaults) {
        GlobalPtr<> defaults = NewContainer();
        // Without defaults the device record in destination is left as it is, and the result still
        // reports the DEVMODE's outcome.
        if (FillDefaults(model.get(), defaults.get(), name)) {
            std::memcpy(deviceRecord, Bytes(defaults.get()) + kDriverDevmodeSize,
                        kDeviceRecordSize);
            if (r == kDmUpgradedBySteps) {
                // In an older container the device record follows the DEVMODE's own end rather
                // than the current offset. With 220 + 1000 it begins at byte 1220, so a stored
                // length of 1500 gives 280 bytes, and the defaults fill the rest.
                const size_t devmodeEnd =
                    static_cast<size_t>(le::Load16(staged->bytes + offsetof(DEVMODEW, dmSize))) +
                    le::Load16(staged->bytes + offsetof(DEVMODEW, dmDriverExtra));
                if (storedLength > devmodeEnd) {
                    const size_t length =
                        std::min<size_t>(storedLength - devmodeEnd, kDeviceRecordSize);
                    std::memcpy(deviceRecord, Bytes(stored) + devmodeEnd, length);
                }
                // Has to follow the copy, which may have brought back an old value of this setting
                // over the default.
                Ddm_ResetToDefault(model.get(), destination, setting::kDeviceVersion, nullptr);
            }
        }
    }
    return r;
}
