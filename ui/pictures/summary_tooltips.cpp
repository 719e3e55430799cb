/*
 * Keeps a sheet's summary tooltips in step with its print settings: each entry is a hover cell
 * over the summary control and a text of "name, separator, value" lines. Ctl_CreateSummaryTooltips
 * comes first, since it allocates the entry data and the tooltip window kept in the sheet state;
 * Ctl_UpdateSummaryTooltips returns 0 without them. An update reads one layout snapshot, runs the
 * Sht_SummaryText functions over it, and then gives every tool its new text and rectangle. Each of
 * those functions picks its lines through an EntryBuild, which looks the value's wording up in the
 * setting's option list.
 */
#include <cstring>
#include <string>

#include "core/rules/option_lists.h"
#include "core/services/sheet_services.h"
#include "core/services/sys_locks.h"
#include "core/settings/option_list.h"
#include "core/settings/settings_access.h"
#include "core/settings/typed_values.h"
#include "ui/base/ui_utilities.h"
#include "ui/controls/summary_tooltips.h"
#include "ui/controls/tooltips.h"
#include "ui/pictures/summary_texts.h"
#include "ui/sheet/control_port.h"
#include "ui/sheet/dialog_registry.h"
#include "ui/sheet/message_dispatch.h"
#include "ui/sheet/sheet_queries.h"
#include "ui/sheet/sheet_state.h"
#include "win/commctrl.h"

namespace {

constexpr UINT kSeparator = 5314;  // between a name and its value
constexpr UINT kLineBreak = 5315;  // between the lines of an entry
constexpr UINT kStampName = 481, kAnnotationName = 5122, kAnnotationOn = 5316;
constexpr DWORD kCapPageList = 0x8000000;
// Columns are 34 apart but cells 32 wide, which leaves a 2-pixel gap; rows follow each other
// without one.
constexpr int kCellStep = 34, kCellHeight = 32, kCellSize = 32;

std::u16string LoadText(UINT id) {
    // Zeroed first, so an id that cannot be loaded gives an empty string; a longer resource text
    // is cut to the buffer.
    WCHAR text[kSummaryTextChars] = {};
    LoadStringW(Sys_GetResourceModule(), id, text, kSummaryTextChars);
    return text;
}

// The bound is the whole buffer's size, so text must be an array of kSummaryTextChars that already
// holds a terminated string.
void Append(WCHAR* text, const std::u16string& more) {
    Utl_AppendBounded(text, more.c_str(), kSummaryTextChars);
}

// One entry's build: the lines whose conditions hold, separated; a failing line clears the
// entry and fails the build.
class EntryBuild {
  public:
    // The source is kept by reference and must outlive the build. Clearing the entry here means a
    // build without lines leaves it hidden and empty.
    EntryBuild(HWND dialog, const LayoutSource& source, SummaryEntry* entry)
        : dialog_(dialog), source_(source), entry_(entry) {
        Sht_ClearSummaryEntry(entry_);
    }
    // After one failure each later call does nothing, so callers may ignore the results and rely
    // on Finish alone.
    bool Line(WORD ddmid, LONG value, UINT nameId = 0) {
        if (!ok_) return false;
        // The separator goes in before the line is known to succeed; if the line then fails, work_
        // is never copied out, so the stray separator is not seen.
        if (lines_ > 0) Sht_AppendSummarySeparator(work_);
        if (!Sht_AppendSettingLine(dialog_, source_.model, ddmid, nameId, work_, value))
            return Fail();
        ++lines_;
        return true;
    }
    // For lines whose value has no option list. Nothing is looked up, so unlike Line this cannot
    // start a failure.
    bool Fixed(UINT nameId, const std::u16string& value) {
        if (!ok_) return false;
        if (lines_ > 0) Sht_AppendSummarySeparator(work_);
        Append(work_, LoadText(nameId));
        Append(work_, LoadText(kSeparator));
        Append(work_, value);
        ++lines_;
        return true;
    }
    // Returns 1 for an entry with no lines too: it stays hidden, which is a normal result, while 0
    // means that a line failed.
    int Finish() {
        if (!ok_) return 0;
        if (lines_ > 0) {
            entry_->shown = 1;
            // Copies the whole array, terminator included, so the entry's text must hold at least
            // kSummaryTextChars characters.
            std::memcpy(entry_->text, work_, sizeof work_);
        }
        return 1;
    }

  private:
    bool Fail() {
        ok_ = false;
        Sht_ClearSummaryEntry(entry_);
        return false;
    }
    HWND dialog_;
    const LayoutSource& source_;
    SummaryEntry* entry_;
    WCHAR work_[kSummaryTextChars] = {};
    int lines_ = 0;
    bool ok_ = true;
};

}  // namespace

// Entries run down columns of four, relative to the summary control. Entry 5 is column 1, row 1:
// left 36, top 32, right 68, bottom 64.
RECT Sht_SummaryCell(int entry) {
    const LONG left = (entry / 4) * kCellStep + 2;
    const LONG top = (entry % 4) * kCellHeight;
    return {left, top, left + kCellSize, top + kCellSize};
}

int Sht_ClearSummaryEntry(SummaryEntry* entry) {
    if (!entry) return 0;
    entry->shown = 0;
    // Only the first character is reset; that is enough for a terminated string, but the rest of
    // the old text remains in the buffer.
    entry->text[0] = 0;
    return 1;
}

int Sht_AppendSummarySeparator(WCHAR* text) {
    const std::u16string separator = LoadText(kLineBreak);
    if (!text || separator.empty()) return 0;
    Append(text, separator);
    return 1;
}

// Finds the option whose value equals the given one and appends its text after the setting's name.
// Returns 0 when the list cannot be had or no option matches, and an EntryBuild then drops its
// whole entry.
int Sht_AppendSettingLine(HWND dialog, ModelHandle* model, WORD ddmid, UINT nameId, WCHAR* text,
                          LONG value) {
    if (!model || !text) return 0;
    // The setting's list as the sheet offers it (the model's feature, or the resource module's
    // list for the values the driver names itself), shared with the sheet's controls.
    OptionList* list = nullptr;
    if (Sht_AcquireOptionList(dialog, Sys_GetResourceModule(), model, ddmid, 0, nullptr, &list) !=
            0 ||
        !list)
        return 0;
    const std::u16string featureName = Opt_GetName(list) ? Opt_GetName(list) : u"";
    const WORD type = static_cast<WORD>(list->type);
    ULONGLONG slot = 0;
    int appended = 0;
    // The value is first stored in the list's own type, because the items are compared in that
    // type and not as LONGs.
    if (Ddm_StoreValue(type, &slot, &value)) {
        for (LONG n = 0; n < Opt_GetCount(list) && !appended; ++n) {
            const OptionItem* item = Opt_GetItem(list, n);
            // Empty slots are skipped, and the first match ends the loop, so duplicates of a value
            // do not add a second line.
            if (!item || Ddm_CompareValues(type, &item->value, &slot) != 0) continue;
            std::u16string shown = item->text ? item->text : u"";
            // Drops everything from the last carriage return on: "A\rB" is shown as "A".
            const size_t cut = shown.rfind(u'\r');
            if (cut != std::u16string::npos) shown.erase(cut);
            Append(text, (nameId ? LoadText(nameId) : featureName) + LoadText(kSeparator) + shown);
            appended = 1;
        }
    }
    // The list is shared, so the search above has no early return: a match, no match and a failed
    // store all reach this release.
    Sht_ReleaseOptionList(dialog, ddmid);
    return appended;
}

int Sht_SummaryText0(HWND dialog, const LayoutSource& source, const LayoutSnapshot& s,
                     SummaryEntry* entry) {
    EntryBuild build(dialog, source, entry);
    // Added unconditionally, so an orientation that the option list does not know fails this entry
    // and with it the whole summary.
    build.Line(7, s.orientation);
    // Only the low byte decides: 0x0100 adds no line, 0x0101 does, and the lookup then gets the
    // full value.
    if (s.value437 & 0xFF) build.Line(437, s.value437);
    return build.Finish();
}

int Sht_SummaryText1(HWND dialog, const LayoutSource& source, const LayoutSnapshot& s,
                     SummaryEntry* entry) {
    EntryBuild build(dialog, source, entry);
    // For a fax job the entry succeeds without lines and so stays hidden.
    if (!Ddm_IsFaxJob(source.model, source.settings)) build.Line(18, s.flag18);
    return build.Finish();
}

int Sht_SummaryText2(HWND dialog, const LayoutSource& source, const LayoutSnapshot& s,
                     SummaryEntry* entry) {
    EntryBuild build(dialog, source, entry);
    if (s.value1313) build.Line(1313, s.value1313);
    if (s.value332) build.Line(332, s.value332);
    // Shown for exactly 1, whereas the two settings above are shown for any nonzero value.
    if (s.value458 == 1) build.Line(458, s.value458);
    return build.Finish();
}

// Takes the place of Sht_SummaryText2 when the sheet has kCapPageList: settings 404, 405 and 406
// each get their own line instead of the single one for 332.
int Sht_SummaryText2Alt(HWND dialog, const LayoutSource& source, const LayoutSnapshot& s,
                        SummaryEntry* entry) {
    EntryBuild build(dialog, source, entry);
    if (s.value1313) build.Line(1313, s.value1313);
    if (s.value404 == 1) build.Line(404, s.value404);
    if (s.value405 == 1) build.Line(405, s.value405);
    if (s.value406 == 1) build.Line(406, s.value406);
    if (s.value458 == 1) build.Line(458, s.value458);
    return build.Finish();
}

int Sht_SummaryText3(HWND dialog, const LayoutSource& source, const LayoutSnapshot& s,
                     SummaryEntry* entry) {
    EntryBuild build(dialog, source, entry);
    if (s.stampText && s.stampText[0]) build.Fixed(kStampName, s.stampText);
    // The snapshot tells only that an annotation exists, so the value is a fixed text.
    if (s.firstAnnotation) build.Fixed(kAnnotationName, LoadText(kAnnotationOn));
    if (s.value339 == 1) build.Line(339, s.value339);
    return build.Finish();
}

int Sht_SummaryText4(HWND dialog, const LayoutSource& source, const LayoutSnapshot& s,
                     SummaryEntry* entry) {
    EntryBuild build(dialog, source, entry);
    // Other values of these settings leave no trace in the summary: 320 counts only at 9 or 10,
    // and 341 only at 5.
    if (s.value320 == 9 || s.value320 == 10) build.Line(320, s.value320);
    if (s.value341 == 5) build.Line(341, s.value341);
    if (s.value1330) build.Line(1330, s.value1330);
    return build.Finish();
}

int Sht_SummaryText5(HWND dialog, const LayoutSource& source, const LayoutSnapshot& s,
                     SummaryEntry* entry) {
    EntryBuild build(dialog, source, entry);
    if (s.value448) build.Line(448, s.value448);
    return build.Finish();
}

int Sht_BuildSummaryTexts(HWND dialog, BYTE* settings, SummaryIconData* data) {
    SheetState* state = Sht_GetWindowState(dialog);
    BYTE* current = nullptr;
    BYTE* printerData = nullptr;
    // The window's settings are fetched for the printer data alone; the lines are built from the
    // settings the caller passes in.
    if (!state || !settings || !data || !Sht_GetWindowSettings(dialog, &current, &printerData))
        return 0;
    LayoutSnapshot snapshot{};
    if (Sht_ReadLayoutSnapshot(settings, dialog, &snapshot) != kSnapshotRead) return 0;
    const LayoutSource source{state->printer, state->model, settings, printerData, false};
    SummaryEntry* e = data->entries;
    const bool pageLists = Sht_TestCapability(state, kCapPageList) != 0;
    // The chain stops at the first failure and leaves later entries untouched, so the result may
    // be used only when 1 is returned.
    return Sht_SummaryText0(dialog, source, snapshot, &e[0]) &&
                   Sht_SummaryText1(dialog, source, snapshot, &e[1]) &&
                   (pageLists ? Sht_SummaryText2Alt(dialog, source, snapshot, &e[2])
                              : Sht_SummaryText2(dialog, source, snapshot, &e[2])) &&
                   Sht_SummaryText3(dialog, source, snapshot, &e[3]) &&
                   Sht_SummaryText4(dialog, source, snapshot, &e[4]) &&
                   Sht_SummaryText5(dialog, source, snapshot, &e[5])
               ? 1
               : 0;
}

int Sht_FreeSummaryIconData(SheetState* state) {
    if (!state) return 1;
    if (void* data = Sht_GetSummaryIconData(state)) GlobalFree(data);
    // The cleared pointer makes a second call harmless and lets Ctl_CreateSummaryTooltips allocate
    // afresh.
    Sht_SetSummaryIconData(state, nullptr);
    return 1;
}

// May be called again: existing data and an existing tooltip window are reused. The data belongs
// to the sheet state, while tooltip windows are kept per dialog kind.
int Ctl_CreateSummaryTooltips(MessageContext* context) {
    HWND dialog = Sht_GetContextWindow(context);
    SheetState* state = Sht_GetWindowState(dialog);
    if (!dialog || !state) return 0;
    auto* data = static_cast<SummaryIconData*>(Sht_GetSummaryIconData(state));
    if (!data) {
        // GPTR zeroes the block, so every entry starts hidden with an empty text until the first
        // update.
        data = static_cast<SummaryIconData*>(GlobalAlloc(GPTR, sizeof(SummaryIconData)));
        if (!data) return 0;
        Sht_SetSummaryIconData(state, data);
    }
    const WORD kind = Sht_GetDialogKind(context);
    HWND tooltip = Sht_GetTooltipWindow(state, kind);
    if (!tooltip) {
        tooltip = Ctl_CreateTooltipWindow(dialog, kSummaryTextChars);
        if (!tooltip) return 0;
        Sht_SetTooltipWindow(state, kind, tooltip);
    }
    // One failed tool does not stop the others from being added; it only turns the result to 0.
    int added = 1;
    for (int j = 0; j < kSummaryEntries; ++j)
        if (!Ctl_AddTooltip(dialog, tooltip, kFirstSummaryTool + j, TTF_SUBCLASS,
                            data->entries[j].text))
            added = 0;
    return added;
}

int Ctl_UpdateSummaryTooltips(MessageContext* context, int summaryControlId) {
    HWND dialog = Sht_GetContextWindow(context);
    SheetState* state = Sht_GetWindowState(dialog);
    BYTE* settings = nullptr;
    BYTE* printerData = nullptr;
    if (!dialog || !state || !Sht_GetContextSettings(context, &settings, &printerData)) return 0;
    auto* data = static_cast<SummaryIconData*>(Sht_GetSummaryIconData(state));
    HWND tooltip = Sht_GetTooltipWindow(state, Sht_GetDialogKind(context));
    if (!data || !tooltip) return 0;
    // The texts are built aside, so a failure leaves every tool as it was.
    SummaryIconData built{};
    if (!Sht_BuildSummaryTexts(dialog, settings, &built)) return 0;
    *data = built;
    // The stored texts are already replaced here, so a missing control leaves new data behind
    // tools that still show the old.
    HWND control = GetDlgItem(dialog, summaryControlId);
    RECT place{};
    if (!control || !GetWindowRect(control, &place)) return 0;
    // The rectangle is converted as two points from screen to dialog coordinates, which the tools'
    // rectangles use.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place), 2);
    int updated = 1;
    for (int j = 0; j < kSummaryEntries; ++j) {
        const UINT id = kFirstSummaryTool + j;
        // A hidden entry keeps this empty rectangle, so the mouse cannot hit its tool. A shown
        // entry 5 over a control at (100, 50) gets (136, 82) to (168, 114).
        RECT cell{};
        if (data->entries[j].shown) {
            cell = Sht_SummaryCell(j);
            OffsetRect(&cell, place.left, place.top);
        }
        if (!Ctl_SetTooltipRect(dialog, tooltip, id, TTF_SUBCLASS, &cell) ||
            !Ctl_UpdateTooltipText(dialog, tooltip, id, TTF_SUBCLASS, data->entries[j].text))
            updated = 0;
    }
    return updated;
}
