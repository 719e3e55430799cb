// The application escapes and the job overrides they leave. Every record is the application's
// and is read only within the sizes DrvEscape received.
#include "render/escapes/app_escapes.h"

#include <cstring>

#include "core/model/model_queries.h"
#include "core/settings/settings_access.h"
#include "ddm/shared/model_vocabulary.h"
#include "render/base/memory_blocks.h"
#include "render/device/dma_binding.h"
#include "render/device/job_options.h"
#include "render/device/pdev.h"
#include "render/escapes/renderer_escapes.h"
#include "render/job/escape_port.h"
#include "render/job/job_stream.h"
#include "setting_ids.h"

namespace {

constexpr WORD kAttrColourModel = 5;

// Searched from the top, and the first row that passes wins, so the JPEG row with the higher
// minimum version must stay before the lower one. At version 0x2000000 the first JPEG row is
// skipped and the second answers, with flags 0.
constexpr AppFeatureRow kFeatureTable[] = {
    {kAppFeatureControl, 0x1071, 0x2000000, 15, 0xFF00, 0xFF00},
    {kAppFeatureJpeg, 0x1072, 0x2010000, 16, 0, 0},
    {kAppFeatureJpeg, 0x1072, 0x2000000, 0, 0, 0},
    {kAppFeatureColour, 0x1073, 0x2010000, 31, 0, 0},
    {kAppFeatureLayout, 0x1074, 0x2000000, 799, 139, 0},
    {4357, 0x1075, 0x2000000, 0, 0, 0},
    {4358, 0x1077, 0x2000000, 0, 0, 0},
    {4359, 0x1077, 0x2000000, 0, 0, 0},
};

// The settings an override replaces, in the order they are saved.
constexpr WORD kOverriddenSettings[kSavedSettingCount] = {
    setting::kDuplex,     setting::kNupCount,   setting::kNupOrder, setting::kNupOrientation,
    setting::kPageLayout, setting::kLayoutGrid, setting::kColorMode};

constexpr DWORD kDmDuplexField = 0x1000;

// The slot order must match the first six entries of kOverriddenSettings, because
// Rdr_ApplyAppEscOverrides uses one index for both. i must be 0 to 5; the seventh setting, the
// colour mode, has no slot and is handled apart.
SHORT* OverrideSlot(AppEscapeState* s, int i) {
    SHORT* slots[6] = {&s->duplexOverride,         &s->nupOverride,    &s->nupOrderOverride,
                       &s->nupOrientationOverride, &s->layoutOverride, &s->posterGridOverride};
    return slots[i];
}

// A failed read gives 0, which the caller cannot tell from a stored 0.
SHORT ReadShort(void* container, WORD ddmid) {
    SHORT value = 0;
    WORD type = 0;
    LONG size = sizeof value;
    if (Rdr_DmaGetValue(ddmid, container, nullptr, &type, &size, &value) != kDdmOk) return 0;
    return value;
}

void WriteShort(void* container, WORD ddmid, SHORT value) {
    Rdr_DmaSetValue(ddmid, container, nullptr, kDdmUint16, sizeof value, &value);
}

// Leaves the version, the option and the colour permission alone. Clearing overridesApplied makes
// a later restore do nothing, so overrides written to a container have to be restored before a
// reset.
void ResetState(AppEscapeState* s) {
    s->enabled = 0;
    for (int i = 0; i < 6; ++i)
        *OverrideSlot(s, i) = kNoOverride;
    s->colourMode = kColourModeUnset;
    s->colourSwitch = 0;
    s->overridesApplied = 0;
}

// Creates the state on first use. After a true result pdev->appEscapes is therefore set, and the
// handlers read it without another check.
bool Enabled(Pdev* pdev) {
    AppEscapeState* s = Rdr_AppEscapeState(pdev);
    return s && s->enabled;
}

}  // namespace

AppEscapeState* Rdr_AppEscapeState(Pdev* pdev) {
    if (!pdev) return nullptr;
    if (!pdev->appEscapes) {
        // Global memory: a DrvResetPDEV hands the state to the next Pdev, whose heap differs.
        pdev->appEscapes = static_cast<AppEscapeState*>(GlobalAlloc(GPTR, sizeof(AppEscapeState)));
        if (!pdev->appEscapes) return nullptr;
        // Needed before the tracking call, which can return early without doing its own reset.
        ResetState(pdev->appEscapes);
        if (Rdr_InitOptionTracking(pdev) != 0) {
            // The state is kept even when tracking fails. Version 0 lies below every minimum in
            // kFeatureTable, so each feature check is then refused.
            pdev->appEscapes->interfaceVersion = 0;
            pdev->appEscapes->colourAllowed = 0;
        }
    }
    return pdev->appEscapes;
}

// Returns -1 with the state untouched when the colour attribute cannot be read, since the reset
// comes only after that check. On success it clears the enabled flag and any overrides, so calling
// it on a state in use discards what the application asked for.
int Rdr_InitOptionTracking(Pdev* pdev) {
    if (!pdev || !pdev->appEscapes) return -1;
    BYTE colour = 0;
    // A failed read is folded into 255, so that value and a failure take the same exit.
    if (Ddd_ReadAttribute(pdev->modelFile, kAttrColourModel, 1, 0, &colour) != kDddOk) colour = 255;
    if (colour == 255) return -1;
    AppEscapeState* s = pdev->appEscapes;
    ResetState(s);
    const DWORD version = Rdr_GetInterfaceVersion(pdev, pdev->settings, pdev->printerData);
    s->interfaceVersion = Rdr_GetAppInterfaceVersion(version, pdev->settings, pdev->printerData);
    s->option4103 = static_cast<DWORD>(
        Ddm_GetEffectiveInt(pdev->settings, pdev->printerData, setting::kOptionDuplex));
    s->colourAllowed = colour == 2 ? 1 : 0;
    return 0;
}

// Returns 0 when the feature is available and -1 when it is not; row is written only on success
// and may be null when just the answer matters.
int Rdr_CheckAppFeature(Pdev* pdev, WORD feature, AppFeatureRow* row) {
    AppEscapeState* s = Rdr_AppEscapeState(pdev);
    if (!s) return -1;
    if (feature == kAppFeatureJpeg && Rdr_GetSettingInt(pdev, setting::kEmfSpooling) != 0)
        return -1;
    const DWORD version = s->interfaceVersion;
    for (const AppFeatureRow& r : kFeatureTable) {
        if (r.feature != feature) continue;
        if (version < kInterfaceVersionFirst || version > kInterfaceVersionLast) continue;
        if (version < r.minimumVersion) continue;
        if (feature == kAppFeatureColour) {
            // Only the low byte of the setting is compared with 1.
            const BYTE refused =
                static_cast<BYTE>(Rdr_GetSettingInt(pdev, setting::kMonochromeOnly));
            if (!s->colourAllowed || refused == 1 || pdev->displayFlags != 0) continue;
        }
        if (row) {
            *row = r;
            // Changes the caller's copy, not the table: with option4103 at 0 the layout flags 799
            // lose bits 4 and 8 and become 787.
            if (feature == kAppFeatureLayout && s->option4103 == 0) row->flags &= ~DWORD{0xC};
        }
        return 0;
    }
    return -1;
}

LONG Rdr_AppControl(Pdev* pdev, ULONG inSize, const void* in, ULONG outSize, void* out, int query) {
    // Answers 1 even while the escapes are disabled, unlike the other queries, because function 1
    // of this escape is what enables them.
    if (query) return 1;
    if (!in) return -1;
    AppEscHeader header{};
    // The received size and the record's own size field must both be exactly 8.
    if (inSize != sizeof header) return -4;
    std::memcpy(&header, in, sizeof header);
    if (header.size != sizeof header) return -4;
    AppEscapeState* s = Rdr_AppEscapeState(pdev);
    if (!s) return -1;
    switch (header.function) {
        case 1:
            s->enabled = 1;
            return 1;
        case 2:
            s->enabled = 0;
            return 1;
        case 3: {
            DWORD declared = 0;
            // The size field is read first because either it or outSize must be exactly 18. A
            // 64-byte buffer declaring 18 passes, as does an 18-byte buffer declaring 0; a 64-byte
            // buffer declaring 0 gets -4.
            if (out && outSize >= sizeof declared) std::memcpy(&declared, out, sizeof declared);
            // The output must hold the whole record, whatever its size field claims.
            if (!out || outSize < sizeof(AppFeatureInfo) ||
                (declared != sizeof(AppFeatureInfo) && outSize != sizeof(AppFeatureInfo)))
                return -4;
            AppFeatureRow row{};
            if (Rdr_CheckAppFeature(pdev, header.argument, &row) != 0) return -3;
            AppFeatureInfo info{};
            // Starting from the caller's record keeps its size field, the one member not
            // overwritten below.
            std::memcpy(&info, out, sizeof info);
            info.escape = row.escape;
            info.flags = row.flags;
            info.valueA = row.valueA;
            info.valueB = row.valueB;
            std::memcpy(out, &info, sizeof info);
            return 1;
        }
        case 0x6585: {
            if (!out || outSize < 4) return -4;
            const DWORD tag = 0x5A4F4455;  // "ZODU"
            std::memcpy(out, &tag, sizeof tag);
            return 1;
        }
        default:
            return -2;
    }
}

// Codes 0x1201 and 0x1202 turn the colour switch on and off; 0x1203 to 0x1205 pick a mode and need
// the switch on. A query reports only whether the escapes are enabled, not whether the colour
// feature is available.
LONG Rdr_AppColourMode(Pdev* pdev, ULONG inSize, const void* in, int query) {
    if (query) return Enabled(pdev) ? 1 : 0;
    if (!Enabled(pdev) || Rdr_CheckAppFeature(pdev, kAppFeatureColour, nullptr) != 0) return 0;
    if (!in || inSize < sizeof(WORD)) return -3;
    WORD code = 0;
    std::memcpy(&code, in, sizeof code);
    AppEscapeState* s = pdev->appEscapes;
    if (code < 0x1201 || code > 0x1205) return -3;
    if (code <= 0x1202) {
        // The switch is fixed once the document has started, but the mode codes below have no such
        // limit and can still change the mode.
        if (pdev->ddiFlags & kPdevDocumentStarted) return -6;
        if (code == 0x1201) {
            s->colourSwitch = 1;
            s->colourMode = 0;
        } else {
            // colourMode keeps its old value, which Rdr_AppColourOverride does not report while
            // the switch is off.
            s->colourSwitch = 0;
        }
        return 1;
    }
    if (!s->colourSwitch) return -6;
    // 0x1203 gives 1, 0x1204 gives 2 and 0x1205 gives 0.
    s->colourMode = code == 0x1203 ? 1 : code == 0x1204 ? 2 : 0;
    return 1;
}

// Setting functions only record overrides in the state; the settings container changes when
// Rdr_ApplyAppEscOverrides runs.
LONG Rdr_AppLayout(Pdev* pdev, ULONG inSize, const void* in, ULONG outSize, void* out, int query) {
    if (query) return Enabled(pdev) ? 1 : 0;
    if (!Enabled(pdev) || Rdr_CheckAppFeature(pdev, kAppFeatureLayout, nullptr) != 0) return 0;
    AppEscHeader header{};
    if (!in || inSize != sizeof header) return -4;
    std::memcpy(&header, in, sizeof header);
    if (header.size != sizeof header) return -4;
    AppEscapeState* s = pdev->appEscapes;
    const auto answer = [&](WORD value) -> LONG {
        if (!out || outSize < sizeof value) return -4;
        std::memcpy(out, &value, sizeof value);
        return 1;
    };
    switch (header.function) {
        case 0x1301: {
            if (!out || outSize < sizeof(WORD)) return -4;
            const SHORT duplex = Rdr_GetSettingShort(pdev, setting::kDuplex);
            if (duplex < 1 || duplex > 3) return -1;
            // Duplex 1 to 3 becomes 0x1311 to 0x1313, the same codes function 0x1302 accepts.
            return answer(static_cast<WORD>(0x1310 + duplex));
        }
        case 0x1302:
            switch (header.argument) {
                case 0x1311:
                    s->duplexOverride = 1;
                    return 1;
                case 0x1312:
                case 0x1313:
                    // These two need the duplex bit in the fields setting, whereas 0x1311 is
                    // accepted without it. 0x1312 stores 2 and 0x1313 stores 3.
                    if (!(static_cast<DWORD>(Rdr_GetSettingInt(pdev, setting::kFields)) &
                          kDmDuplexField))
                        return -6;
                    s->duplexOverride = static_cast<SHORT>(header.argument - 0x1310);
                    return 1;
                case 0x1314:
                    s->duplexOverride = kNoOverride;
                    return 1;
                default:
                    return -5;
            }
        case 0x1303: {
            if (!out || outSize < sizeof(WORD)) return -4;
            // Any nonzero page layout is answered with 0 instead of an n-up count.
            if (Rdr_GetSettingShort(pdev, setting::kPageLayout) != 0) return answer(0);
            const SHORT nup = Rdr_GetSettingShort(pdev, setting::kNupCount);
            for (SHORT n : {1, 2, 4, 8, 16, 32})
                if (nup == n) return answer(static_cast<WORD>(nup));
            return -1;
        }
        case 0x1304: {
            const WORD n = header.argument;
            // Argument 0 withdraws all five layout overrides and leaves the duplex override in
            // place.
            if (n == 0) {
                s->nupOverride = s->nupOrderOverride = s->nupOrientationOverride = kNoOverride;
                s->layoutOverride = s->posterGridOverride = kNoOverride;
                return 1;
            }
            if (n != 1 && n != 2 && n != 4 && n != 8 && n != 16 && n != 32) return -5;
            s->nupOverride = static_cast<SHORT>(n);
            // One page per sheet gets order 0, two get 1, and 4 to 32 get 3.
            s->nupOrderOverride = n == 1 ? 0 : n == 2 ? 1 : 3;
            s->nupOrientationOverride = 1;
            // Drops an earlier layout override, so applying leaves the container's page layout as
            // it is.
            s->layoutOverride = kNoOverride;
            s->posterGridOverride = 0;
            return 1;
        }
        default:
            return -3;
    }
}

// A blob of equal size is overwritten in place. Otherwise the new block is allocated before the
// old one is freed, so a failed allocation returns -1 and keeps the old blob. The Pdev owns the
// block until Rdr_FreeEscapeState.
int Rdr_ReplaceAppBlob(Pdev* pdev, const void* bytes, DWORD size) {
    auto* old = static_cast<EscapeBlock*>(pdev->escapeBlobs[0]);
    if (old && old->size == size) {
        if (size) std::memcpy(old->bytes, bytes, size);
        return 0;
    }
    // The extra byte stays zero from GPTR, so a zero always follows the blob's bytes.
    auto* block =
        static_cast<EscapeBlock*>(GlobalAlloc(GPTR, offsetof(EscapeBlock, bytes) + size + 1));
    if (!block) return -1;
    block->size = size;
    if (size) std::memcpy(block->bytes, bytes, size);
    if (old) GlobalFree(old);
    pdev->escapeBlobs[0] = block;
    return 0;
}

// The input is a DWORD length followed by that many bytes; an inSize of 10 allows a length of at
// most 6. Length 0 stores an empty block, which Rdr_IsAppDataAttached still counts as attached.
LONG Rdr_AppSetBlob(Pdev* pdev, ULONG inSize, const void* in, int query) {
    if (query) return Enabled(pdev) ? 1 : 0;
    DWORD length = 0;
    if (!in || inSize < sizeof length) return -1;
    std::memcpy(&length, in, sizeof length);
    if (length > 0xFFFC) return -4;
    // The bytes must be there: a length beyond what was received is refused.
    if (static_cast<unsigned long long>(length) + sizeof length > inSize) return -1;
    // Lengths 1 to 3 discard the stored blob and still answer -1.
    if (length >= 1 && length <= 3) {
        Rdr_FreeIfSet(pdev->escapeBlobs[0]);
        pdev->escapeBlobs[0] = nullptr;
        return -1;
    }
    return Rdr_ReplaceAppBlob(pdev, static_cast<const BYTE*>(in) + sizeof length, length) == 0 ? 1
                                                                                               : -1;
}

int Rdr_ApplyAppEscOverrides(void* container, AppEscapeState* state) {
    if (!container || !state) return 0;
    // Undoes an earlier application first; otherwise the overridden values would be saved as the
    // originals and could not be undone.
    if (state->overridesApplied) Rdr_RestoreAppEscOverrides(container, state);
    for (int i = 0; i < 6; ++i) {
        // Saved even without an override, because the restore writes back all seven values.
        state->saved[i] = ReadShort(container, kOverriddenSettings[i]);
        const SHORT value = *OverrideSlot(state, i);
        if (value != kNoOverride) WriteShort(container, kOverriddenSettings[i], value);
    }
    state->saved[6] = ReadShort(container, setting::kColorMode);
    // Writes 0 whatever mode was chosen; the mode itself is reported by Rdr_AppColourOverride.
    if (state->colourSwitch) WriteShort(container, setting::kColorMode, 0);
    state->overridesApplied = 1;
    return 0;
}

// Does nothing unless overrides are applied. It must get the container they were applied to, and
// it overwrites any change made to these seven settings in between.
int Rdr_RestoreAppEscOverrides(void* container, AppEscapeState* state) {
    if (!container || !state || !state->overridesApplied) return 0;
    for (int i = 0; i < kSavedSettingCount; ++i)
        WriteShort(container, kOverriddenSettings[i], state->saved[i]);
    state->overridesApplied = 0;
    return 0;
}

int Rdr_IsAppDataAttached(Pdev* pdev) {
    return pdev && pdev->escapeBlobs[0] ? 1 : 0;
}

// Reads the state without creating it. On a 0 result *state is left unwritten; on 1 it holds 0, 1
// or 2.
int Rdr_AppColourOverride(Pdev* pdev, LONG* state) {
    if (!pdev || !pdev->appEscapes || !pdev->appEscapes->colourSwitch) return 0;
    const WORD mode = pdev->appEscapes->colourMode;
    if (mode > 2) return 0;
    if (state) *state = mode;
    return 1;
}

void Rdr_FreeEscapeState(Pdev* pdev) {
    if (!pdev) return;
    if (pdev->appEscapes) {
        // The owners pointer lives inside the state, so it has to be released before the state
        // itself.
        Rdr_FreeIfSet(pdev->appEscapes->owners);
        GlobalFree(pdev->appEscapes);
        // With the pointer cleared, a later Rdr_AppEscapeState call builds a fresh state.
        pdev->appEscapes = nullptr;
    }
    Rdr_FreeIfSet(pdev->jobOrigin);
    pdev->jobOrigin = nullptr;
    // Iterating by reference makes the null land in the array, so a second call does not free the
    // same block again.
    for (void*& block : pdev->escapeBlobs) {
        Rdr_FreeIfSet(block);
        block = nullptr;
    }
}
