// The check of defaults against the rules: every listed setting with an option list is tested
// in the engine's verify mode with its current value. The first conflict goes back to the
// caller; one that the caller could not resolve (reported twice in a row) is entered into the
// conflict table, and at the end every such setting is reported once.
#include "core/rules/verify_defaults.h"

#include <memory>

#include "core/model/model_file.h"
#include "core/rules/change_list.h"
#include "core/rules/constraint_engine.h"
#include "core/rules/option_lists.h"
#include "core/rules/rule_values.h"
#include "core/rules/rule_vocabulary.h"
#include "core/settings/settings_access.h"

namespace {

constexpr UINT kNotAllowedText = 389;
constexpr int kNotAllowedChars = 108;
constexpr const WCHAR* kMessageFormat = u"DDMID = 0x%0x%s";
constexpr const WCHAR* kCaption = u"Default Set Err";

void FreeChanged(WORD** changed) {
    if (*changed) GlobalFree(*changed);
    *changed = nullptr;
}

// The entry holding the DDMID, or the first empty one; null when the table is full.
ConflictEntry* EntryFor(ConflictTable* table, WORD ddmid) {
    for (ConflictEntry& e : table->entries)
        if (e.ddmid == ddmid || e.ddmid == 0) return &e;
    return nullptr;
}

bool InTable(const ConflictTable* table, WORD ddmid, ConflictEntry** entry) {
    for (const ConflictEntry& e : table->entries) {
        if (e.ddmid == ddmid && ddmid != 0) {
            *entry = const_cast<ConflictEntry*>(&e);
            return true;
        }
    }
    return false;
}

}  // namespace

ConflictTable* Rule_AllocConflictTable() {
    return static_cast<ConflictTable*>(GlobalAlloc(GPTR, sizeof(ConflictTable)));
}

int Rule_VerifyDefaults(HMODULE resources, HANDLE printer, ModelHandle* model, void* container,
                        void* printerRecord, WORD** changed, HWND owner, ConflictTable* table,
                        WORD* lastReported) {
    if (!model || !container || !changed || !table || !lastReported) return kDefaultsFailed;
    for (ConflictEntry& e : table->entries)
        e.seen = 0;
    ChangeListPtr list(Rule_AllocChangeList());
    if (!list) return kDefaultsFailed;
    const RuleContext context{model, container, printerRecord};

    for (int group = 0; group < kDefaultGroupCount; ++group) {
        const DefaultEntry* entries = nullptr;
        WORD count = 0, target = 0;
        if (!Ddm_GetDefaultGroup(group, &entries, &count, &target)) continue;
        for (WORD i = 0; i < count; ++i) {
            const WORD ddmid = entries[i].ddmid;
            WCHAR* stampNames = nullptr;
            OptionList* options = Opt_CreateList(printer, model, ddmid, resources, 0, container,
                                                 printerRecord, nullptr, &stampNames);
            if (stampNames) GlobalFree(stampNames);
            if (!options) continue;
            const WORD style = options->style;
            if (!Opt_FreeList(options)) return kDefaultsFailed;
            rules::SettingValue current;
            if (rules::ReadStored(context, ddmid, &current) != kDdmOk) return kDefaultsFailed;
            if (style == kStyleNone) return kDefaultsFailed;
            if (style == kStyleMinMaxStep || style == kStyleMinMax) continue;
            FreeChanged(changed);
            if (Rule_ApplyChange(rules::kModeVerify, printer, model, container, printerRecord,
                                 nullptr, ddmid, current.type, &current.slot, list.get(), changed,
                                 rules::kRecordOfValue) != rules::kOk) {
                return kDefaultsFailed;
            }
            if (list->outcome == rules::kOutcomeNone) {
                FreeChanged(changed);
                continue;
            }
            ConflictEntry* entry = nullptr;
            if (InTable(table, ddmid, &entry)) {
                // A conflict the caller could not resolve: noted, reported at the end.
                entry->seen = 1;
                FreeChanged(changed);
                Rule_ResetChangeList(list.get());
                continue;
            }
            if (ddmid == *lastReported) {
                ConflictEntry* slot = EntryFor(table, ddmid);
                if (!slot) return kDefaultsFailed;
                slot->ddmid = ddmid;
                slot->seen = 1;
            }
            *lastReported = ddmid;
            return kDefaultsConflict;
        }
    }

    const ConflictEntry* reported = nullptr;
    for (const ConflictEntry& e : table->entries)
        if (e.seen && !reported) reported = &e;
    if (!reported) return kDefaultsAccepted;
    WCHAR text[kNotAllowedChars + 1] = {};
    LoadStringW(resources, kNotAllowedText, text, kNotAllowedChars);
    WCHAR message[kNotAllowedChars + 32] = {};
    wsprintfW(message, kMessageFormat, static_cast<unsigned>(reported->ddmid), text);
    MessageBoxW(owner, message, kCaption, MB_OK | MB_ICONERROR);
    return kDefaultsFailed;
}
