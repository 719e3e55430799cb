// The sheet session and the sheet state. A session owns three settings snapshots and five
// KeyedLists; the lists' entries belong to the behaviours and the binding engine that made them,
// which drop them before the session goes, so a list that still holds entries is left alone
// rather than freed under its owner. Every fixed-size text of the state is copied bounded.
#include "ui/sheet/sheet_state.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/model/model_defaults.h"
#include "core/model/model_file.h"
#include "core/services/com_probe.h"
#include "core/settings/settings_access.h"
#include "core/storage/spooler_info.h"
#include "setting_table.h"
#include "ui/base/keyed_list.h"
#include "ui/sheet/dialog_registry.h"
#include "ui/sheet/message_context.h"

// Two constants state the size of the settings container, and Sht_CopySnapshot relies on them
// agreeing; changing one alone stops the build.
static_assert(kSettingsContainerBytes == kSettingsContainerSize);

namespace {

// The bytes that both blocks hold: a copy never runs past either.
SIZE_T CommonSize(const void* a, const void* b, SIZE_T wanted) {
    // Both blocks must come from GlobalAlloc, since GlobalSize is asked for their real sizes. With
    // 100 bytes wanted and blocks of 120 and 80, the copy is 80 bytes.
    const SIZE_T sa = GlobalSize(const_cast<void*>(a));
    const SIZE_T sb = GlobalSize(const_cast<void*>(b));
    return std::min({wanted, sa, sb});
}

// Copies a text into a fixed buffer of `chars` units, cut to fit and always terminated.
void CopyBounded(WCHAR* to, int chars, const WCHAR* from) {
    // The test on n + 1 keeps the last unit for the terminator: "abcdef" in a buffer of 4 becomes
    // "abc". A null text gives an empty string. The buffer must have at least one unit, because
    // the terminator is written in every case.
    int n = 0;
    if (from)
        for (; n + 1 < chars && from[n]; ++n)
            to[n] = from[n];
    to[n] = 0;
}

SheetState* StateOfContext(const MessageContext* context) {
    return context ? Sht_GetWindowState(context->window) : nullptr;
}

void DestroyIfEmpty(KeyedList** list) {
    if (*list && Lst_GetCount(*list) == 0) Lst_Destroy(list);
}

WCHAR* GlobalCopy(const WCHAR* text) {
    if (!text) return nullptr;
    const SIZE_T chars =
        std::char_traits<char16_t>::length(reinterpret_cast<const char16_t*>(text));
    // GPTR fills the block with zeros, so the extra unit already is the terminator and only the
    // characters are copied. The caller owns the result and releases it with GlobalFree.
    auto* copy = static_cast<WCHAR*>(GlobalAlloc(GPTR, (chars + 1) * sizeof(WCHAR)));
    if (copy) std::memcpy(copy, text, chars * sizeof(WCHAR));
    return copy;
}

}  // namespace

// ---- Sessions and snapshots ----

int Sht_InitSnapshot(SettingsSnapshot* snapshot) {
    // Pointers already in the snapshot are overwritten and not freed, so pass only an empty one.
    // After a failure no block remains allocated and both main pointers are null.
    if (!snapshot) return 0;
    *snapshot = {};
    snapshot->settings = static_cast<BYTE*>(Ddm_AllocContainer(kContainerFull));
    if (!snapshot->settings) return 0;
    snapshot->printerData = static_cast<BYTE*>(GlobalAlloc(GPTR, kPrinterDataBytes));
    if (!snapshot->printerData) {
        GlobalFree(snapshot->settings);
        snapshot->settings = nullptr;
        return 0;
    }
    return 1;
}

int Sht_FreeSnapshot(SettingsSnapshot* snapshot) {
    if (!snapshot) return 0;
    Utl_FreeIfSet(reinterpret_cast<HGLOBAL*>(&snapshot->settings));
    Utl_FreeIfSet(reinterpret_cast<HGLOBAL*>(&snapshot->printerData));
    Utl_FreeIfSet(reinterpret_cast<HGLOBAL*>(&snapshot->sheetData));
    snapshot->sheetDataLength = 0;
    return 1;
}

int Sht_FreeSnapshots(SheetSession* session) {
    if (!session) return 0;
    Sht_FreeSnapshot(&session->current);
    Sht_FreeSnapshot(&session->saved);
    Sht_FreeSnapshot(&session->applied);
    return 1;
}

int Sht_IsSnapshotReady(const SettingsSnapshot* snapshot) {
    return snapshot && snapshot->settings && snapshot->printerData ? 1 : 0;
}

// Settings and printer data are overwritten in place, so pointers to the target's blocks stay
// valid; its sheet data is replaced by a new block. If that allocation fails the result is 0, with
// the first two parts already copied and no sheet data left.
int Sht_CopySnapshot(SettingsSnapshot* target, const SettingsSnapshot* source) {
    if (!Sht_IsSnapshotReady(target) || !Sht_IsSnapshotReady(source)) return 0;
    // The core's sizes, bounded by the blocks actually held: a foreign or short block is never
    // read or written past its end.
    std::memcpy(target->settings, source->settings,
                CommonSize(target->settings, source->settings, kSettingsContainerBytes));
    std::memcpy(target->printerData, source->printerData,
                CommonSize(target->printerData, source->printerData, kPrinterDataBytes));
    // The old sheet data goes before the source's is read, so target and source must not share a
    // block.
    Utl_FreeIfSet(reinterpret_cast<HGLOBAL*>(&target->sheetData));
    target->sheetDataLength = 0;
    if (source->sheetData && source->sheetDataLength) {
        // Data longer than the permitted maximum is cut to it and not refused, and the recorded
        // length is that of the copy.
        const SIZE_T length = std::min<SIZE_T>(
            {source->sheetDataLength, kMaxSheetDataBytes, GlobalSize(source->sheetData)});
        target->sheetData = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, length));
        if (!target->sheetData) return 0;
        std::memcpy(target->sheetData, source->sheetData, length);
        target->sheetDataLength = static_cast<DWORD>(length);
    }
    return 1;
}

// Current and saved both start as copies of the first snapshot. The applied one is filled only
// when a second ready snapshot is given; left empty, it makes Sht_RestoreSnapshot fall back to the
// saved one. The state is only referenced, and destroying the session does not free it.
SheetSession* Sht_CreateSession(HWND owner, SheetState* state, const SettingsSnapshot* snapshot,
                                const SettingsSnapshot* second) {
    if (!state || !Sht_IsSnapshotReady(snapshot)) return nullptr;
    void* block = GlobalAlloc(GPTR, sizeof(SheetSession));
    if (!block) return nullptr;
    // The object is built in a GlobalAlloc block, so it must end as Sht_DestroySession does it,
    // with an explicit destructor call and GlobalFree; delete would use the wrong heap.
    SheetSession* session = new (block) SheetSession{};
    session->state = state;
    bool made = Sht_InitSnapshot(&session->current) && Sht_InitSnapshot(&session->saved) &&
                Sht_CopySnapshot(&session->current, snapshot) &&
                Sht_CopySnapshot(&session->saved, snapshot);
    if (made && Sht_IsSnapshotReady(second))
        made = Sht_InitSnapshot(&session->applied) && Sht_CopySnapshot(&session->applied, second);
    session->owner = owner;
    for (KeyedList*& list : session->windowLists)
        made = made && (list = Lst_Create()) != nullptr;
    if (made) {
        session->bindings = static_cast<BindingLists*>(GlobalAlloc(GPTR, sizeof(BindingLists)));
        made = session->bindings && (session->bindings->controlValueStates = Lst_Create()) &&
               (session->bindings->valueStateArrays = Lst_Create());
    }
    // After the first failure nothing more is created and the remaining pointers stay null, so
    // Sht_DestroySession can take down a session that is only partly built.
    if (!made) {
        Sht_DestroySession(&session);
        return nullptr;
    }
    return session;
}

// The caller's pointer is set to null at the end, so a second call finds nothing to do and still
// returns 1; 0 is kept for a missing address.
int Sht_DestroySession(SheetSession** session) {
    if (!session) return 0;
    if (!*session) return 1;
    SheetSession* s = *session;
    Sht_FreeSnapshots(s);
    for (KeyedList*& list : s->windowLists)
        DestroyIfEmpty(&list);
    if (s->bindings) {
        DestroyIfEmpty(&s->bindings->controlValueStates);
        DestroyIfEmpty(&s->bindings->valueStateArrays);
        GlobalFree(s->bindings);
    }
    s->~SheetSession();
    GlobalFree(s);
    *session = nullptr;
    return 1;
}

// Chooses how far back to go: to the applied snapshot when it is ready and force is 0, otherwise
// to the saved one. A non-zero force therefore skips over any earlier Apply.
int Sht_RestoreSnapshot(SheetSession* session, int force) {
    if (!session || !Sht_IsSnapshotReady(&session->current)) return 0;
    const SettingsSnapshot* from =
        !Sht_IsSnapshotReady(&session->applied) || force ? &session->saved : &session->applied;
    return Sht_CopySnapshot(&session->current, from);
}

// The first Apply creates the applied snapshot and later ones reuse its blocks. On a result of 0,
// Sht_ApplyChanges leaves without marking the commit as done.
int Sht_KeepAppliedSnapshot(SheetSession* session) {
    if (!session) return 0;
    if (!Sht_IsSnapshotReady(&session->applied) && !Sht_InitSnapshot(&session->applied)) return 0;
    return Sht_CopySnapshot(&session->applied, &session->current);
}

// ---- Window accessors ----

int Sht_GetWindowSavedSettings(HWND window, BYTE** settings, BYTE** printerData) {
    // These are the saved snapshot's own blocks. Treat them as read-only, because anything written
    // here is what a restore to the saved state would bring back.
    SheetSession* session = Sht_GetWindowSession(window);
    if (!session || !settings || !printerData) return 0;
    *settings = session->saved.settings;
    *printerData = session->saved.printerData;
    return *settings && *printerData ? 1 : 0;
}

ModelHandle* Sht_GetWindowModel(HWND window) {
    SheetState* state = Sht_GetWindowState(window);
    return state ? state->model : nullptr;
}

const WCHAR* Sht_GetWindowHelpPath(HWND window) {
    SheetState* state = Sht_GetWindowState(window);
    return state ? state->helpPath : nullptr;
}

// ---- Per-window data lists ----

KeyedList* Sht_SelectWindowList(int listNumber, HWND window) {
    SheetSession* session = Sht_GetWindowSession(window);
    if (!session || listNumber < 0 || listNumber >= kWindowListCount) return nullptr;
    return session->windowLists[listNumber];
}

// The key and subkey together identify an entry. The result is 0 when it was added, 2 when the
// pair exists already and keeps its old data, and -1 for null data, a missing list or a failed
// allocation. The list takes only the small record made here; the data stays with the caller.
int Sht_AddWindowData(int listNumber, HWND window, int key, HWND subkey, void* data) {
    KeyedList* list = Sht_SelectWindowList(listNumber, window);
    if (!data || !list) return -1;
    const auto sub = reinterpret_cast<std::uint64_t>(subkey);
    if (Lst_Find(list, static_cast<std::uint64_t>(key), sub)) return 2;
    auto* record = static_cast<WindowDataRecord*>(GlobalAlloc(GPTR, sizeof(WindowDataRecord)));
    if (!record) return -1;
    record->key = key;
    record->data = data;
    if (!Lst_Add(list, static_cast<std::uint64_t>(key), sub, record)) {
        GlobalFree(record);
        return -1;
    }
    return 0;
}

void* Sht_FindWindowData(int listNumber, HWND window, int key, HWND subkey) {
    auto* record = static_cast<WindowDataRecord*>(
        Lst_Find(Sht_SelectWindowList(listNumber, window), static_cast<std::uint64_t>(key),
                 reinterpret_cast<std::uint64_t>(subkey)));
    return record ? record->data : nullptr;
}

int Sht_RemoveWindowData(int listNumber, HWND window, int key, HWND subkey) {
    KeyedList* list = Sht_SelectWindowList(listNumber, window);
    const auto sub = reinterpret_cast<std::uint64_t>(subkey);
    void* record = Lst_Find(list, static_cast<std::uint64_t>(key), sub);
    if (!record) return 0;
    // The record leaves the list before it is freed, so the list never holds a dead pointer. The
    // data it pointed to is not freed; fetch it with Sht_FindWindowData beforehand if it has to be
    // released.
    Lst_Remove(list, static_cast<std::uint64_t>(key), sub);
    GlobalFree(record);
    return 1;
}

// ---- SheetState operations ----

WCHAR* Sht_GetDriverHelpFile(HANDLE printer) {
    BYTE* info = Prd_GetDriverInfo(printer, 3);
    if (!info) return nullptr;
    // The file name lies inside the driver information block, so it is copied before that block is
    // freed.
    WCHAR* copy = GlobalCopy(reinterpret_cast<DRIVER_INFO_3W*>(info)->pHelpFile);
    GlobalFree(info);
    return copy;
}

int Sht_LoadHelpFilePath(SheetState* state) {
    if (!state) return 0;
    WCHAR* path = Sht_GetDriverHelpFile(state->printer);
    if (!path) return 0;
    // A path of 260 characters or more does not fit: it is cut, terminated, rather than copied
    // past the field.
    CopyBounded(state->helpPath, kHelpPathChars, path);
    GlobalFree(path);
    return 1;
}

int Sht_LoadPortName(SheetState* state) {
    if (!state) return 0;
    if (state->portName) return 1;
    BYTE* info = Prd_GetPrinterInfo(state->printer, 2);
    if (!info) return 0;
    state->portName = GlobalCopy(reinterpret_cast<PRINTER_INFO_2W*>(info)->pPortName);
    GlobalFree(info);
    return 0;
}

int Sht_FreePortName(SheetState* state) {
    if (!state || !state->portName) return 0;
    GlobalFree(state->portName);
    state->portName = nullptr;
    return 1;
}

int Sht_LoadCapabilities(SheetState* state, ModelHandle* model) {
    if (!state || !model) return 0;
    return Ddd_GetCapabilityBits(model->model, state->capabilities);
}

int Sht_GetCapabilities(const SheetState* state, DWORD bits[2]) {
    if (!state || !bits) return 0;
    bits[0] = state->capabilities[0];
    bits[1] = state->capabilities[1];
    return 1;
}

// Reads the bits from the model and not from the state's copy, so it does not need
// Sht_LoadCapabilities to have run. The return value is the probe call's own answer; whether the
// class is present is kept in comProbeResult.
int Sht_RunComProbe(SheetState* state, ModelHandle* model) {
    if (!state || !model) return 0;
    DWORD bits[2] = {};
    Ddd_GetCapabilityBits(model->model, bits);
    int present = 0;
    const int asked = Sys_ProbeComClass(bits, &present);
    state->comProbeResult = present;
    return asked;
}

int Sht_GetComProbeResult(const SheetState* state) {
    return state ? state->comProbeResult : 0;
}

// Relies on Sht_InitLocaleUnits having set the locale's units. A mode chosen with Sht_SetUnitMode
// lasts until the next ordinary activation calls this.
int Sht_ResetUnitMode(SheetState* state) {
    if (!state) return 0;
    state->unitMode = state->localeUnits;
    return 1;
}

int Sht_SetUnitMode(SheetState* state, SHORT mode) {
    if (!state) return 0;
    state->unitMode = mode;
    return 1;
}

int Sht_GetCommitDone(const MessageContext* context, int* done) {
    SheetState* state = StateOfContext(context);
    if (!state || !done) return 0;
    *done = state->commitDone;
    return 1;
}

int Sht_SetCommitDone(const MessageContext* context, int done) {
    SheetState* state = StateOfContext(context);
    if (!state) return 0;
    state->commitDone = done;
    return 1;
}

int Sht_ResetWarningFlag(SheetState* state) {
    if (!state) return 0;
    state->warningsBuilt = 0;
    return 1;
}

int Sht_GetWarningFlag(const SheetState* state) {
    return state ? state->warningsBuilt : 0;
}

int Sht_SetWarningFlag(SheetState* state) {
    if (!state) return 0;
    state->warningsBuilt = 1;
    return 1;
}

// The answer without a state is -1 because 0 can be a real page index.
int Sht_GetActivePage(const SheetState* state) {
    return state ? state->activePage : -1;
}

int Sht_GetLeaveCheckFlag(const SheetState* state) {
    return state ? state->leaveCheck : 0;
}

int Sht_SetLeaveCheckFlag(SheetState* state, int flag) {
    if (!state) return 0;
    state->leaveCheck = flag;
    return 1;
}

SHORT Sht_GetRememberedValue(const SheetState* state) {
    return state ? state->rememberedValue : 0;
}

int Sht_SetRememberedValue(SheetState* state, SHORT value) {
    if (!state) return 0;
    state->rememberedValue = value;
    return 1;
}

SHORT Sht_GetPendingTitle(const SheetState* state) {
    return state ? state->pendingTitle : 0;
}

// The title is used by the next Sht_InitDialog on this state, which then clears it; setting 0
// withdraws a title not yet used.
int Sht_SetPendingTitle(SheetState* state, SHORT item) {
    if (!state) return 0;
    state->pendingTitle = item;
    return 1;
}

HWND Sht_GetTooltipWindow(const SheetState* state, WORD kind) {
    if (!state) return nullptr;
    return kind == kKindTabPage ? state->pageTooltip : state->dialogTooltip;
}

// The handle is only stored: the window it replaces is not destroyed, and passing null merely
// forgets it.
int Sht_SetTooltipWindow(SheetState* state, WORD kind, HWND window) {
    if (!state) return 0;
    (kind == kKindTabPage ? state->pageTooltip : state->dialogTooltip) = window;
    return 1;
}

// Both the result and the output give the state's own buffer. It must not be freed, and its
// content changes with the next Sht_SetTooltipText.
WCHAR* Sht_GetTooltipText(SheetState* state, WCHAR** text) {
    WCHAR* buffer = state ? state->tooltipText : nullptr;
    if (text) *text = buffer;
    return buffer;
}

int Sht_SetTooltipText(SheetState* state, const WCHAR* text) {
    if (!state || !text) return 0;
    // The ANSI form in the system code page decides: it must leave room for its terminator.
    const int bytes = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    // The count includes the terminator because the length was passed as -1: ten plain letters
    // need 11 bytes, ten two-byte characters 21. A text that is refused leaves the previous one in
    // place.
    if (bytes <= 0 || bytes > kTooltipAnsiBytes) return 0;
    CopyBounded(state->tooltipText, kTooltipTextChars, text);
    return 1;
}

// The size is given in bytes and must hold at least one pointer. The old titles are freed first,
// so they are gone even when the new allocation fails.
int Sht_AllocPageTitles(SheetState* state, SIZE_T bytes) {
    if (!state || bytes < sizeof(WCHAR*)) return 0;
    Sht_FreePageTitles(state);
    state->pageTitles = static_cast<WCHAR**>(GlobalAlloc(GPTR, bytes));
    return state->pageTitles ? 1 : 0;
}

int Sht_FreePageTitles(SheetState* state) {
    if (!state || !state->pageTitles) return 0;
    const SIZE_T slots = GlobalSize(state->pageTitles) / sizeof(WCHAR*);
    // No count is stored: the walk ends at the first null slot or at the end of the block. With
    // three titles in five slots, three are freed. Fill the array from the front without gaps,
    // with titles from GlobalAlloc, or those behind a gap stay allocated.
    for (SIZE_T i = 0; i < slots && state->pageTitles[i]; ++i)
        GlobalFree(state->pageTitles[i]);
    GlobalFree(state->pageTitles);
    state->pageTitles = nullptr;
    return 1;
}

// Unlike the setters for icon data, this one refuses null, so a stored record can be replaced here
// but not cleared.
int Sht_SetFavoritesSession(SheetState* state, void* record) {
    if (!state || !record) return 0;
    state->favorites = record;
    return 1;
}

void* Sht_GetFavoritesSession(const SheetState* state) {
    return state ? state->favorites : nullptr;
}

void* Sht_GetWindowFavorites(HWND window) {
    return Sht_GetFavoritesSession(Sht_GetWindowState(window));
}

int Sht_SetOptionIconData(SheetState* state, void* data) {
    if (!state) return 0;
    state->optionIconData = data;
    return 1;
}

void* Sht_GetOptionIconData(const SheetState* state) {
    return state ? state->optionIconData : nullptr;
}

int Sht_SetSummaryIconData(SheetState* state, void* data) {
    if (!state) return 0;
    state->summaryIconData = data;
    return 1;
}

void* Sht_GetSummaryIconData(const SheetState* state) {
    return state ? state->summaryIconData : nullptr;
}

int Sht_FreeSpareBuffer(SheetState* state) {
    if (!state) return 0;
    Utl_FreeIfSet(reinterpret_cast<HGLOBAL*>(&state->spareBuffer));
    return 1;
}

int Lst_GetCount(const KeyedList* list) {
    // A missing list gives -1 and an empty one 0; DestroyIfEmpty depends on the two being
    // different.
    return list ? list->count : -1;
}

// ---- Saved backgrounds ----

int Pic_AddSavedBackground(HWND control, HDC memoryDc, HBITMAP bitmap, int flag0, int flag1) {
    // Entries hang on the state of the control's parent and are keyed by control id, so the
    // control needs a parent with a state and an id other than 0. On 1 the list owns the device
    // context and bitmap and deletes them with the entry; on 0 they remain the caller's.
    HWND parent = control ? GetParent(control) : nullptr;
    SheetState* state = Sht_GetWindowState(parent);
    const int id = control ? GetDlgCtrlID(control) : 0;
    if (!parent || !state || !id) return 0;
    auto* entry = static_cast<SavedBackground*>(GlobalAlloc(GPTR, sizeof(SavedBackground)));
    if (!entry) return 0;
    *entry = {id, memoryDc, bitmap, {flag0, flag1}, nullptr};
    // Walking the address of each link lets an empty list and a longer one be handled alike. New
    // entries go to the end, and a repeated id is not refused, so searches keep finding the oldest
    // entry.
    SavedBackground** tail = &state->savedBackgrounds;
    while (*tail)
        tail = &(*tail)->next;
    *tail = entry;
    return 1;
}

SavedBackground* Pic_FindSavedBackground(HWND control) {
    SheetState* state = Sht_GetWindowState(control ? GetParent(control) : nullptr);
    if (!state) return nullptr;
    const int id = GetDlgCtrlID(control);
    for (SavedBackground* e = state->savedBackgrounds; e; e = e->next)
        if (e->controlId == id) return e;
    return nullptr;
}

namespace {

void FreeEntry(SavedBackground* entry) {
    // The device context goes first, because GDI does not delete a bitmap that is still selected
    // into one.
    if (entry->memoryDc) DeleteDC(entry->memoryDc);
    if (entry->bitmap) DeleteObject(entry->bitmap);
    GlobalFree(entry);
}

}  // namespace

int Pic_RemoveSavedBackground(SheetState* state, int controlId) {
    if (!state) return 0;
    // Holding the address of the link makes removing the head the same as removing any other
    // entry. The function returns right after freeing, so the loop never steps through a freed
    // entry.
    for (SavedBackground** at = &state->savedBackgrounds; *at; at = &(*at)->next) {
        if ((*at)->controlId != controlId) continue;
        SavedBackground* entry = *at;
        *at = entry->next;
        FreeEntry(entry);
        return 1;
    }
    return 0;
}

int Pic_FreeBackgroundList(SavedBackground* entry) {
    // Iterative, so a long list cannot exhaust the stack; the order (the rest before the
    // entry) does not matter to anyone.
    int freed = 0;
    while (entry) {
        // The link has to be read before FreeEntry releases the memory that holds it. The head was
        // passed by value, so the caller must clear its own pointer afterwards.
        SavedBackground* next = entry->next;
        FreeEntry(entry);
        entry = next;
        ++freed;
    }
    return freed ? 1 : 0;
}
