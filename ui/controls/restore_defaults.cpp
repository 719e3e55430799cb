// The restore of a dialog's settings to their defaults: every bound setting is reset, the
// model's rules are checked against the defaults until they agree, and the follow-up changes
// the rules made are shown for confirmation; a declined or failed restore puts every setting
// back as it was before the click.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/rules/constraint_messages.h"
#include "core/rules/verify_defaults.h"
#include "core/services/sys_locks.h"
#include "core/settings/feature_defaults.h"
#include "core/settings/settings_access.h"
#include "core/settings/typed_values.h"
#include "setting_table.h"
#include "ui/controls/push_buttons.h"
#include "ui/sheet/binding_engine.h"
#include "ui/sheet/message_dispatch.h"
#include "ui/sheet/rules_ui.h"
#include "ui/sheet/sheet_state.h"

namespace {

// Settings of this range are the engine's own bookkeeping and are never reset here.
constexpr WORD kFirstKeptSetting = 4097;
constexpr WORD kLastKeptSetting = 4362;

// A value read for a comparison; a text is copied, since its slot points into the record that
// the reset rewrites.
struct ReadValue {
    WORD type = 0;
    ULONGLONG slot = 0;
    std::u16string text;
};

bool Read(WORD ddmid, BYTE* settings, BYTE* printerData, ReadValue* value) {
    LONG length = 0;
    value->slot = 0;
    if (Ddm_GetValue(ddmid, settings, printerData, &value->type, &length, &value->slot) != kDdmOk)
        return false;
    if (value->type == kDdmText) {
        const auto* text = reinterpret_cast<const WCHAR*>(static_cast<ULONG_PTR>(value->slot));
        value->text = text ? std::u16string(text) : std::u16string();
    }
    return true;
}

// 1 differs, 0 equal, -1 cannot be compared.
int Differs(const ReadValue& a, const ReadValue& b) {
    if (a.type != b.type) return 1;
    if (a.type == kDdmText) return a.text != b.text ? 1 : 0;
    const SHORT order = Ddm_CompareValues(a.type, &a.slot, &b.slot);
    if (order == kNotComparable) return -1;
    return order != 0 ? 1 : 0;
}

struct SnapshotHolder {
    SettingsSnapshot snapshot{};
    ~SnapshotHolder() { Sht_FreeSnapshot(&snapshot); }
};

struct GlobalFreer {
    void operator()(void* block) const {
        if (block) GlobalFree(block);
    }
};

// Copies the settings pair only: the sheet data is not the settings' to restore.
void PutBack(BYTE* settings, BYTE* printerData, const SettingsSnapshot& backup) {
    std::memcpy(settings, backup.settings, kSettingsContainerBytes);
    std::memcpy(printerData, backup.printerData, kPrinterDataBytes);
}

bool CopyPair(SettingsSnapshot* target, BYTE* settings, BYTE* printerData) {
    if (!Sht_InitSnapshot(target)) return false;
    std::memcpy(target->settings, settings, kSettingsContainerBytes);
    std::memcpy(target->printerData, printerData, kPrinterDataBytes);
    return true;
}

}  // namespace

int Sht_FilterChangedIds(WORD* ids, int* count, const WORD* second, const SettingsSnapshot* current,
                         const SettingsSnapshot* reference) {
    if (!ids || !count || !current || !reference) return 0;
    if (*count <= 0) return 1;
    std::vector<WORD> kept;
    kept.reserve(static_cast<size_t>(*count));
    for (int n = 0; n < *count; ++n) {
        bool listed = false;
        for (const WORD* p = second; p && *p; ++p)
            if (*p == ids[n]) listed = true;
        if (!listed) {
            kept.push_back(ids[n]);
            continue;
        }
        ReadValue now;
        ReadValue then;
        if (!Read(ids[n], current->settings, current->printerData, &now) ||
            !Read(ids[n], reference->settings, reference->printerData, &then))
            return 0;
        const int differs = Differs(now, then);
        if (differs < 0) return 0;
        if (differs) kept.push_back(ids[n]);
    }
    std::copy(kept.begin(), kept.end(), ids);
    *count = static_cast<int>(kept.size());
    return 1;
}

int Sht_RestoreDialogDefaults(MessageContext* context, const DialogItem*) {
    HWND dialog = Sht_GetContextWindow(context);
    SheetState* state = Sht_GetWindowState(dialog);
    ModelHandle* model = Sht_GetContextModel(context);
    if (!dialog || !model || !state) return 0;
    BYTE* settings = context->settings;
    BYTE* printerData = context->printerData;
    Sht_SetActionResult(context, 0);
    // A sheet whose user may not change settings keeps them: the standard button reaches every
    // dialog, the view-only ones too.
    if (!state->canChange) return 1;
    Sht_ResetUnitMode(state);

    SnapshotHolder backup;
    SnapshotHolder reset;
    std::unique_ptr<WORD, GlobalFreer> resetList;
    std::unique_ptr<ConflictTable, GlobalFreer> table;
    std::vector<WORD> collected;
    int resetCount = 0;
    bool ok = settings && printerData && CopyPair(&backup.snapshot, settings, printerData);
    if (ok) {
        WORD* ids = nullptr;
        ok = Sht_ResetDialogSettings(context, settings, printerData, &resetCount, &ids) != 0;
        resetList.reset(ids);
        if (!ok) PutBack(settings, printerData, backup.snapshot);
    }
    ok = ok && CopyPair(&reset.snapshot, settings, printerData);
    if (ok) {
        table.reset(Rule_AllocConflictTable());
        ok = table != nullptr;
    }
    // The model's defaults may break its own rules: the engine names the settings to reset
    // until it accepts what is left.
    while (ok) {
        WORD* conflict = nullptr;
        WORD last = 0;
        const int verdict =
            Rule_VerifyDefaults(Sys_GetResourceInstance(), state->printer, model, settings,
                                printerData, &conflict, dialog, table.get(), &last);
        const std::unique_ptr<WORD, GlobalFreer> owned(conflict);
        if (verdict == kDefaultsAccepted) break;
        if (verdict != kDefaultsConflict) {
            ok = false;
            break;
        }
        for (const WORD* id = conflict; ok && id && *id; ++id) {
            if (*id >= kFirstKeptSetting && *id <= kLastKeptSetting) continue;
            ReadValue before;
            ReadValue after;
            ok = Read(*id, settings, printerData, &before) &&
                 Ddm_ResetToDefault(model, settings, *id, printerData) &&
                 Read(*id, settings, printerData, &after);
            const int differs = ok ? Differs(before, after) : -1;
            ok = differs >= 0;
            if (differs > 0 &&
                std::find(collected.begin(), collected.end(), *id) == collected.end())
                collected.push_back(*id);
        }
    }
    ok = ok && Sht_UpdateOutputBin(model, settings, printerData);
    bool accepted = false;
    if (ok && collected.empty()) {
        Sht_SetActionResult(context, 1);
        accepted = true;
    } else if (ok) {
        // Settings the reset itself changed are listed again only when the rules moved them
        // away from their reset value.
        int count = static_cast<int>(collected.size());
        SettingsSnapshot now{};
        now.settings = settings;
        now.printerData = printerData;
        ok = Sht_FilterChangedIds(collected.data(), &count, resetList.get(), &now,
                                  &reset.snapshot) != 0;
        collected.resize(static_cast<size_t>(count));
        const int answer =
            ok ? Rule_ConfirmChanges(dialog, model, settings, printerData, collected.data(), count)
               : -1;
        if (answer == kAnswerOk) {
            Sht_SetActionResult(context, 1);
            accepted = true;
        } else if (answer == kConfirmCancelled) {
            PutBack(settings, printerData, backup.snapshot);
            Sht_SetActionResult(context, 2);
        } else {
            ok = false;
        }
    }
    if (!ok) {
        PutBack(settings, printerData, backup.snapshot);
        Sht_SetActionResult(context, 0);
    }
    WORD* changed = nullptr;
    const size_t total = static_cast<size_t>(resetCount) + collected.size();
    if (accepted && total > 0) {
        changed = static_cast<WORD*>(GlobalAlloc(GPTR, (total + 1) * sizeof(WORD)));
        if (changed) {
            size_t at = 0;
            for (int n = 0; n < resetCount; ++n)
                changed[at++] = resetList.get()[n];
            for (WORD id : collected)
                changed[at++] = id;
        }
    }
    Sht_RequestRefresh(context, 1, changed, nullptr);
    return 1;
}
