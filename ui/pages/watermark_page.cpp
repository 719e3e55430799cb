// The Watermark tab, listed after tab 13 of the document sheet, with the dialogs it opens: the
// text watermark dialogs (18 new, 19 edit), the image watermark dialogs (50 new, 51 edit) and
// the annotation dialog (25).
#include "ui/pages/watermark_page.h"

#include <iterator>

#include "ui/pages/page_entries.h"
#include "ui/pages/page_procedure.h"
#include "ui/pages/watermark_fonts.h"
#include "ui/pages/watermark_items.h"
#include "ui/sheet/message_dispatch.h"

namespace {

INT_PTR OnInit(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int dialogIndex,
               HandlerFrame* frame) {
    // The shared page setup runs first and its answer is kept, so the watermark sync that follows
    // cannot change what the page reports.
    const INT_PTR answer = Sht_OnInitPage(window, message, wParam, lParam, dialogIndex, frame);
    // A favorite or a document may bring a watermark the user's store does not hold as it is.
    Wmk_SyncWatermarkWithStamps(window);
    return answer;
}

// Builds the font lists at every activation; the kill-active, apply and reset handlers below
// release them again.
INT_PTR OnSetActive(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int dialogIndex,
                    HandlerFrame* frame) {
    // The faces first: the dialogs this visit opens bind their lists.
    Wmk_BuildFontLists(window);
    return Sht_OnSetActive(window, message, wParam, lParam, dialogIndex, frame);
}

INT_PTR OnKillActive(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int dialogIndex,
                     HandlerFrame* frame) {
    const INT_PTR answer = Sht_OnKillActive(window, message, wParam, lParam, dialogIndex, frame);
    // Only an answer of 0 releases the lists. With any other answer they stay built, and the same
    // rule holds in OnApply.
    if (answer == 0) Wmk_ReleaseFontLists(window);
    return answer;
}

INT_PTR OnApply(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int dialogIndex,
                HandlerFrame* frame) {
    const INT_PTR answer = Sht_OnApply(window, message, wParam, lParam, dialogIndex, frame);
    if (answer == 0) Wmk_ReleaseFontLists(window);
    return answer;
}

INT_PTR OnReset(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int dialogIndex,
                HandlerFrame* frame) {
    const INT_PTR answer = Sht_OnReset(window, message, wParam, lParam, dialogIndex, frame);
    // Unlike the two handlers above, reset releases the lists whatever the shared handler answers.
    Wmk_ReleaseFontLists(window);
    return answer;
}

}  // namespace

// Looks up the shared handler and slot for the message, lets the five wrappers above replace it by
// slot number, then calls the result as dialog 17. Each wrapper calls the shared handler itself,
// so the common work still runs.
INT_PTR CALLBACK Wmk_PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    SlotHandler handler = nullptr;
    int slot = -1;
    if (!Sht_LookupSlotHandler(message, wParam, lParam, kKindTabPage, &handler, &slot))
        return FALSE;
    Sht_OverrideSlot(OnInit, 1, &handler, slot);
    Sht_OverrideSlot(OnSetActive, 2, &handler, slot);
    Sht_OverrideSlot(OnKillActive, 3, &handler, slot);
    Sht_OverrideSlot(OnReset, 4, &handler, slot);
    Sht_OverrideSlot(OnApply, 5, &handler, slot);
    // Tested after the overrides, so the check covers the handler finally chosen.
    if (!handler) return FALSE;
    return Sht_CallSlotHandler(window, message, wParam, lParam, 17, kKindTabPage, handler);
}

bool Wmk_FormsFolderNameFits(const WCHAR* text) {
    constexpr size_t kMaxFolderChars = 260, kMaxLastName = 8;
    if (!text) return true;
    // The start value 261 lies past any index the loop can reach (0 to 259), so it marks a text
    // without a backslash.
    size_t length = 0, lastSlash = kMaxFolderChars + 1;
    for (; length < kMaxFolderChars && text[length]; ++length)
        if (text[length] == u'\\') lastSlash = length;
    // The loop ends at the terminator or at index 260; a character still there means the text is
    // over 260 long.
    if (text[length]) return false;
    if (lastSlash > kMaxFolderChars) return length <= kMaxLastName;
    // Cannot wrap, because lastSlash is below length here. "C:\FORMS" has length 8 and its
    // backslash at 2, giving 5, which passes; "C:\" gives 3 - 2 - 1 = 0 and fails, so a trailing
    // backslash is refused.
    const size_t last = length - lastSlash - 1;
    return last >= 1 && last <= kMaxLastName;
}

namespace {

constexpr WORD kWatermarkTitleItem = 0x901E;
constexpr int kEndOfControls = -3;

constexpr HelpMapEntry kPageHelp[] = {
    {1363, 7000},  {1451, 7010},  {1361, 7020},  {1358, 7030},  {1359, 7040},  {1360, 7050},
    {1362, 7060},  {1537, 70000}, {1541, 70020}, {1542, 70020}, {1544, 17510}, {1545, 70040},
    {1546, 70040}, {1543, 70060}, {1091, 70080}, {1357, 17010}, {1356, 17020}, {1364, 17510},
    {1365, 17520}, {1366, 17530}, {1367, 17540}, {1538, 17560}, {1539, 17560}, {1540, 17550},
    {1090, 1190},  {0, 0}};
// Closed by kEndOfControls; a new control id goes before it.
constexpr int kPageExtras[] = {1363, 1364, kEndOfControls};

const DialogLayout kPage17Layout = {kWatermarkPageItems, 19,          kTabPageHelpContext,
                                    kPageHelp,           kPageExtras, 0};

constexpr const DialogEntry* kPage17SubDialogs[] = {
    &kDialog18Entry, &kDialog19Entry, &kDialog25Entry, &kDialog50Entry, &kDialog51Entry};
// The dialog number 17 must agree with the one in Wmk_PageProc and in kWatermarkPageEntry. The
// sub-dialog count comes from the array, so it follows when an entry is added.
const DialogDescriptor kPage17Descriptor = {538,
                                            Wmk_PageProc,
                                            17,
                                            kNoStringId,
                                            kWatermarkTitleItem,
                                            kPage17SubDialogs,
                                            static_cast<WORD>(std::size(kPage17SubDialogs))};

}  // namespace

const DialogEntry kWatermarkPageEntry = {17, &kPage17Layout, &kPage17Descriptor};
