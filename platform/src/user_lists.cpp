// LISTBOX and COMBOBOX over one list model: entries with their data, sorted insertion, the
// selection and the top index; owner-drawn lists ask their parent for item heights
// (WM_MEASUREITEM, offering the height of a line of the control's font) and draw through it
// (WM_DRAWITEM, the control's font in the context), and keyboard input goes to the parent
// first with WM_VKEYTOITEM. A combo box's dropped list shows every entry below its edit part:
// a click there at (x, editHeight + i * itemHeight) picks entry i. The window of an owner-drawn
// drop-down combo box is its selection field's height, as on Windows: the height it was
// created with is the dropped list's.
#include <algorithm>
#include <memory>

#include "plat/machine.h"
#include "test_hooks.h"
#include "user_internal.h"
#include "win/user.h"
#include "win/user_controls.h"
#include "win/user_dialogs.h"

namespace {

using namespace plat::user;

// Upper bound on the entries of a list box or combo box, held for the whole process and read by
// Insert alone. At SIZE_MAX it has no practical effect; a smaller value makes the "list is full"
// answers reachable. Lowering it removes nothing from a list that is already longer, it just
// refuses further insertions there.
size_t g_capacity = SIZE_MAX;

// One row of a list. Insert fills either `text` or `data`, depending on whether the control keeps
// strings; the item-data messages can set `data` later in both cases. `selected` carries the
// selection of a multiple-selection list, while a single selection lives in ListModel::current.
struct Entry {
    std::u16string text;
    ULONG_PTR data = 0;
    bool selected = false;
    // 0 means the entry has no height of its own and takes the list's itemHeight, so readers go
    // through HeightOf or repeat its test.
    int height = 0;
};

// The state and index arithmetic common to both controls. Indices are int where -1 stands for
// "none", and size_t where they address the vector, so a signed value is tested for being negative
// or passed through Valid before it is used as a subscript.
struct ListModel {
    std::vector<Entry> entries;
    int current = -1;  // the selection of a single-selection list, the caret of a multiple one
    int top = 0;
    // Height of a row without a height of its own. For an owner-drawn control WM_CREATE replaces
    // this default with the measured height or the font's line height.
    int itemHeight = kBaseUnitY;
    std::vector<int> tabStops;

    // WPARAM is unsigned, so a -1 passed by a caller becomes a huge value and fails this single
    // comparison; no separate test for negatives is needed.
    bool Valid(WPARAM index) const { return index < entries.size(); }
    int HeightOf(size_t i) const { return entries[i].height ? entries[i].height : itemHeight; }
    // How many entries from the top show whole in `height` pixels.
    int Fitting(int height) const {
        // Counts rows until the next would go below the bottom edge. With rows of 13 and a height
        // of 40 the remainder runs 27, 14, 1, -12, so the answer is 3; the row that is cut off is
        // not counted. A negative top is read as 0.
        int n = 0;
        for (size_t i = static_cast<size_t>(std::max(top, 0)); i < entries.size(); ++i, ++n) {
            height -= HeightOf(i);
            if (height < 0) break;
        }
        return n;
    }
    int TotalHeight() const {
        // Sums from entry 0 whatever `top` is, so whether a scroll bar is needed does not change
        // as the list scrolls.
        int total = 0;
        for (size_t i = 0; i < entries.size(); ++i)
            total += HeightOf(i);
        return total;
    }
    // Copies the model into the view. A multiple-selection list reports the flags of its entries;
    // a single-selection list ignores those flags and marks just `current`. The mark is placed by
    // index into view->entries, which relies on that vector being empty on entry.
    void DescribeInto(plat::WindowView* view, bool multiple) const {
        for (const Entry& e : entries)
            view->entries.push_back({e.text, e.data, multiple ? e.selected : false});
        if (!multiple && current >= 0 && static_cast<size_t>(current) < view->entries.size())
            view->entries[static_cast<size_t>(current)].selected = true;
        view->selection = current;
        view->topIndex = top;
        view->tabStops = tabStops;
    }
};

// The height of a line of the control's font (of the dialog font's stand-in while it has
// none), which an owner-drawn item is offered before its parent measures it.
int LineHeight(HWND control) {
    // Without a painter there is nothing to measure text with, so the height becomes 0 and the
    // fixed base unit is returned. A measurement of 0 falls back the same way, which keeps the
    // offered height positive.
    const plat::WindowPainter* painter = Painter();
    const int height = painter ? static_cast<int>(painter->measureText(control, u"X", -1).cy) : 0;
    return height > 0 ? height : kBaseUnitY;
}

// Asks the parent for an item's height. The structure sits on this stack frame and is lent to the
// parent for the length of the synchronous send. A parent that leaves itemHeight untouched thereby
// accepts `offered`. The send runs the parent's code, so callers that need the control's state
// afterwards should fetch it again.
UINT Measure(HWND control, UINT ctlType, UINT item, int offered, ULONG_PTR data) {
    MEASUREITEMSTRUCT measure{ctlType, static_cast<UINT>(IdOf(control)), item,
                              0,       static_cast<UINT>(offered),       data};
    SendMessageW(GetParent(control), WM_MEASUREITEM, measure.CtlID,
                 reinterpret_cast<LPARAM>(&measure));
    return measure.itemHeight;
}

// WM_DRAWITEM through the painter, which selects the control's font into the context.
void SendDrawItem(HWND control, DRAWITEMSTRUCT* draw) {
    // A painter with a drawItem function takes over the whole request, including reaching the
    // parent. The plain send below serves when no painter is loaded or it lacks that function.
    if (const plat::WindowPainter* painter = Painter(); painter && painter->drawItem) {
        painter->drawItem(control, draw);
        return;
    }
    SendMessageW(GetParent(control), WM_DRAWITEM, draw->CtlID, reinterpret_cast<LPARAM>(draw));
}

// Tells whether entries hold text or just a caller's value. A control that is not owner-drawn has
// strings regardless of the HASSTRINGS bit; an owner-drawn one has them when that bit is set. The
// result decides how lParam is read in the add, find and get-text messages, so the same answer
// must be used for all of them.
bool HasStrings(DWORD style, bool combo) {
    DWORD ownerDraw = combo ? (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)
                            : (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE);
    DWORD hasStrings = combo ? CBS_HASSTRINGS : LBS_HASSTRINGS;
    return !(style & ownerDraw) || (style & hasStrings);
}

// Where an entry goes: LB_ADDSTRING of a sorted list keeps case-blind order; otherwise the end
// or the index given (-1 the end). -1 for an index past the end, -2 when the list is full.
int Insert(ListModel* list, HWND control, UINT ctlType, bool sorted, bool strings, int at,
           LPARAM value, bool variable) {
    // Tested before anything changes, so a refused insertion leaves the list and its selection as
    // they were. The -2 is kept apart from -1 because callers answer it with an out-of-space
    // notification as well as an error code.
    if (list->entries.size() >= g_capacity) return -2;
    // An index equal to the size is accepted and appends. With 3 entries, -1 and 0 to 3 are good,
    // 4 and -2 are refused.
    if (at < -1 || (at > static_cast<int>(list->entries.size()))) return -1;
    Entry e;
    if (strings) {
        // The text is copied into the entry, so the caller's buffer need not outlive the message.
        // A null pointer is stored as an empty string.
        e.text = value ? reinterpret_cast<LPCWSTR>(value) : u"";
    } else {
        e.data = static_cast<ULONG_PTR>(value);
    }
    size_t pos = at == -1 ? list->entries.size() : static_cast<size_t>(at);
    // Sorting needs text to compare; a sorted control that holds bare values appends instead. The
    // `<= 0` places a new entry after its equals, so with "apple", "Pear" in the list, adding
    // "pear" gives position 2 and equal entries keep their order of arrival.
    if (sorted && strings) {
        pos = 0;
        while (pos < list->entries.size() &&
               plat::CompareNoCase(list->entries[pos].text, e.text) <= 0)
            ++pos;
    }
    list->entries.insert(list->entries.begin() + static_cast<ptrdiff_t>(pos), std::move(e));
    // Keeps the selection on the same entry when a row arrives at or above it: with current 2, an
    // insertion at 1 or 2 makes it 3, one at 3 leaves it. No selection (-1) is below every
    // position and stays -1.
    if (list->current >= static_cast<int>(pos)) ++list->current;
    // Measured after the insertion, because the parent is told the final index and the entry's
    // data. The list's itemHeight is what the parent is offered.
    if (variable)
        list->entries[pos].height = static_cast<int>(Measure(
            control, ctlType, static_cast<UINT>(pos), list->itemHeight, list->entries[pos].data));
    return static_cast<int>(pos);
}

void SendDeleteItem(HWND control, UINT ctlType, UINT index, ULONG_PTR data) {
    // Laid out field for field like the Windows DELETEITEMSTRUCT, since the parent reads lParam as
    // that type. Reordering or resizing a field would break the parent's reading of it.
    struct DeleteItem {
        UINT CtlType, CtlID, itemID;
        HWND hwndItem;
        ULONG_PTR itemData;
    } del{ctlType, static_cast<UINT>(IdOf(control)), index, control, data};
    // The send is synchronous, so the structure can live on the stack. The data passed is the
    // caller's copy, as the entry has already left the list by then.
    SendMessageW(GetParent(control), WM_DELETEITEM, del.CtlID, reinterpret_cast<LPARAM>(&del));
}

// Searches circularly from the entry after `after` and answers an index or -1. Text is compared
// without regard to case, as a whole when `exact` is set and as a prefix otherwise; a list without
// strings compares the stored values with lParam itself.
int Find(const ListModel& list, WPARAM after, LPARAM value, bool exact, bool strings) {
    size_t n = list.entries.size();
    if (n == 0) return -1;
    // A negative or too large `after` begins at entry 0. When `after` is the last entry, start
    // equals n and the modulo below wraps it to 0. With 4 entries and `after` 2 the order is 3, 0,
    // 1, 2, so the starting entry itself is tried last.
    size_t start = static_cast<int>(after) < 0 || after >= n ? 0 : after + 1;
    for (size_t k = 0; k < n; ++k) {
        const Entry& e = list.entries[(start + k) % n];
        bool hit;
        if (!strings) {
            hit = e.data == static_cast<ULONG_PTR>(value);
        } else {
            std::u16string wanted = value ? reinterpret_cast<LPCWSTR>(value) : u"";
            // The size test comes first so that an entry shorter than the wanted text is not
            // compared at all. "Pea" finds "pear" as a prefix but not when an exact match is asked
            // for.
            hit = exact ? plat::CompareNoCase(e.text, wanted) == 0
                        : e.text.size() >= wanted.size() &&
                              plat::CompareNoCase(e.text.substr(0, wanted.size()), wanted) == 0;
        }
        if (hit) return static_cast<int>((start + k) % n);
    }
    return -1;
}

// Serves LB_GETTEXT and CB_GETLBTEXT. The -1 it answers on failure is the value of both LB_ERR and
// CB_ERR.
LRESULT CopyEntry(const ListModel& list, WPARAM index, LPARAM buffer, bool strings) {
    if (!list.Valid(index)) return -1;
    const Entry& e = list.entries[index];
    if (!strings) {
        // Without strings the item's value is written in place of text and the answer is its size
        // in bytes. A null buffer still gets that size here, whereas the text branch below answers
        // an error.
        if (buffer) *reinterpret_cast<ULONG_PTR*>(buffer) = e.data;
        return sizeof(ULONG_PTR);
    }
    if (!buffer) return -1;
    // No buffer size comes with the message, so the caller must supply room for the entry's length
    // plus the terminator; the matching length message gives that count without the terminator.
    std::copy(e.text.begin(), e.text.end(), reinterpret_cast<WCHAR*>(buffer));
    reinterpret_cast<WCHAR*>(buffer)[e.text.size()] = 0;
    return static_cast<LRESULT>(e.text.size());
}

// Each entry shown within `area` (client coordinates) drawn by the parent, as a paint of an
// owner-drawn list asks.
void DrawEntries(HWND control, const ListModel& list, UINT ctlType, HDC dc, RECT area, bool focus) {
    int y = area.top;
    // Starts at the top index and stops at the first row that would begin at or below the area's
    // bottom. The last row drawn may therefore reach past the area, since its rectangle is not
    // cut.
    for (size_t i = static_cast<size_t>(std::max(list.top, 0));
         i < list.entries.size() && y < area.bottom; ++i) {
        // The same rule as HeightOf, so the rows drawn line up with the heights that Fitting and
        // TotalHeight add up.
        int h = list.entries[i].height ? list.entries[i].height : list.itemHeight;
        bool selected = list.entries[i].selected || static_cast<int>(i) == list.current;
        DRAWITEMSTRUCT draw{ctlType,
                            static_cast<UINT>(IdOf(control)),
                            static_cast<UINT>(i),
                            ODA_DRAWENTIRE,
                            (selected ? ODS_SELECTED : 0u) |
                                (focus && static_cast<int>(i) == list.current ? ODS_FOCUS : 0u) |
                                (IsWindowEnabled(control) ? 0u : ODS_DISABLED),
                            control,
                            dc,
                            {area.left, y, area.right, y + h},
                            list.entries[i].data};
        SendDrawItem(control, &draw);
        y += h;
    }
}

// ---- LISTBOX ----

// The sunken edge WS_BORDER gives a list box and the width of its scroll bar, as the system
// metrics SM_CXEDGE and SM_CXVSCROLL give them; the painter draws both with those metrics.
constexpr int kListEdge = 2;
constexpr int kListScrollWidth = 17;

// Where an owner-drawn list's rows go in a client area of `width` by `height`: within the edge
// of WS_BORDER, and left of the scroll bar of WS_VSCROLL when the rows overflow. `page` is how
// many rows show from the top while the bar does, else every row.
RECT OwnerListRows(const ListModel& list, DWORD style, int width, int height, int* page) {
    // For example a 120 by 100 client with both styles and 8 rows of 13: the edge leaves 2 to 118
    // across and 96 in height, the rows need 104, so the bar takes 17 and the right side becomes
    // 101. The page is then 7, as 7 rows take 91.
    RECT rows{0, 0, width, height};
    if (style & WS_BORDER) rows = {kListEdge, kListEdge, width - kListEdge, height - kListEdge};
    *page = static_cast<int>(list.entries.size());
    // Overflow is judged by the total height, not by what lies below `top`, so scrolling to the
    // end does not make the bar vanish and the rows widen.
    if ((style & WS_VSCROLL) && list.TotalHeight() > rows.bottom - rows.top) {
        rows.right -= kListScrollWidth;
        *page = list.Fitting(rows.bottom - rows.top);
    }
    // A control narrower than its edge and bar would give a right side left of the left one; this
    // turns that into an empty width.
    rows.right = std::max(rows.right, rows.left);
    return rows;
}

// The list box's state, created at WM_NCCREATE and owned by the window. ListBoxProc reads and
// changes it, and Describe copies it out for the view.
struct ListBoxState : ControlState {
    ListModel list;
    void Describe(plat::WindowView* view) const override {
        // Called under the table's lock: the style comes from the view, already filled.
        list.DescribeInto(view, (view->style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0);
        // An owner-drawn list's scroll bar, for the painter: shown when the page is short of
        // the rows.
        if (view->style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) {
            // The range is given in row indices, not pixels, to match `position` and the page
            // size. An empty list yields a maximum of -1.
            view->rangeMin = 0;
            view->rangeMax = static_cast<int>(list.entries.size()) - 1;
            view->position = list.top;
            // Called here for the page alone; the rectangle is dropped. Sharing the function with
            // WM_PAINT keeps the reported page in agreement with the room the rows are given.
            OwnerListRows(list, view->style, view->rect.right - view->rect.left,
                          view->rect.bottom - view->rect.top, &view->pageSize);
        }
    }
};

// Either style bit makes the list a multiple-selection one. Where this is true the selection is in
// the entries' flags and `current` is the caret.
bool Multiple(HWND box) {
    return (StyleOf(box) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
}

// The path taken by mouse and keyboard input, as opposed to the LB_ messages, which change the
// selection without LBN_SELCHANGE. An index outside the list is ignored, so callers may pass a
// computed one unchecked.
void UserSelect(HWND box, ListModel* list, int index) {
    if (index < 0 || !list->Valid(static_cast<WPARAM>(index))) return;
    if (Multiple(box)) {
        list->entries[static_cast<size_t>(index)].selected =
            !list->entries[static_cast<size_t>(index)].selected;
    }
    list->current = index;
    InvalidateRect(box, nullptr, TRUE);
    // Sent last, once the model holds the new selection, so that a parent asking for LB_GETCURSEL
    // in its handler gets the new index. The parent may also destroy the control there, so nothing
    // touches `list` after it.
    if (StyleOf(box) & LBS_NOTIFY) NotifyCommand(box, LBN_SELCHANGE);
}

// The list box's window procedure. State, style and the strings flag are read once at the top; a
// branch that sends to the parent runs foreign code in between and has to fetch the state again if
// it goes on using it.
LRESULT CALLBACK ListBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* state = State<ListBoxState>(box);
    DWORD style = StyleOf(box);
    bool strings = HasStrings(style, false);
    // Messages that arrive while there is no state go to the default handling, which lets the
    // cases after WM_NCCREATE use `list` without a null test.
    if (!state && message != WM_NCCREATE) return DefWindowProcW(box, message, wParam, lParam);
    ListModel* list = state ? &state->list : nullptr;
    switch (message) {
        case WM_NCCREATE:
            // The state is attached before the default handling, so that it exists by the time
            // WM_CREATE and the first list messages arrive.
            SetState(box, std::make_unique<ListBoxState>());
            return DefWindowProcW(box, message, wParam, lParam);
        case WM_CREATE:
            if (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) {
                const int line = LineHeight(box);
                // A fixed-height list asks the parent once, here, with item 0 and no data, as no
                // entry exists yet. A variable one starts with the font's line height and is
                // measured entry by entry in Insert.
                const int height = (style & LBS_OWNERDRAWFIXED)
                                       ? static_cast<int>(Measure(box, ODT_LISTBOX, 0, line, 0))
                                       : line;
                // Measure has run the parent's procedure, so the state is looked up again and the
                // height dropped if the window has lost it.
                if (auto* s = State<ListBoxState>(box)) s->list.itemHeight = height;
            }
            return 0;
        case LB_ADDSTRING:
        case LB_INSERTSTRING: {
            // LBS_SORT affects LB_ADDSTRING alone. LB_INSERTSTRING puts the entry at the index
            // given even in a sorted list, and -1 there means the end.
            int at = Insert(list, box, ODT_LISTBOX, message == LB_ADDSTRING && (style & LBS_SORT),
                            strings, message == LB_ADDSTRING ? -1 : static_cast<int>(wParam),
                            lParam, (style & LBS_OWNERDRAWVARIABLE) != 0);
            if (at == -2) {
                // This notification does not depend on LBS_NOTIFY, unlike the selection and focus
                // ones. LBN_ERRSPACE is negative, hence the cast to the 16 bits that WM_COMMAND
                // carries.
                NotifyCommand(box, static_cast<WORD>(LBN_ERRSPACE));
                return LB_ERRSPACE;
            }
            if (at >= 0) InvalidateRect(box, nullptr, TRUE);
            return at < 0 ? LB_ERR : at;
        }
        case LB_DELETESTRING: {
            if (!list->Valid(wParam)) return LB_ERR;
            // Copied before the erase, because WM_DELETEITEM below needs the data of an entry that
            // is no longer in the vector.
            Entry gone = list->entries[wParam];
            list->entries.erase(list->entries.begin() + static_cast<ptrdiff_t>(wParam));
            // Deleting the selected entry clears the selection; deleting one above it shifts the
            // index. With current 3, deleting entry 1 gives 2, deleting 3 gives -1, deleting 5
            // changes nothing.
            if (list->current == static_cast<int>(wParam))
                list->current = -1;
            else if (list->current > static_cast<int>(wParam))
                --list->current;
            if (!strings || (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)))
                SendDeleteItem(box, ODT_LISTBOX, static_cast<UINT>(wParam), gone.data);
            InvalidateRect(box, nullptr, TRUE);
            return static_cast<LRESULT>(list->entries.size());
        }
        case LB_RESETCONTENT: {
            std::vector<Entry> gone;
            // Swapped out first, so the list is already empty and its indices reset while the
            // parent handles the WM_DELETEITEM messages, and the loop walks a local vector that
            // those handlers can't change.
            gone.swap(list->entries);
            list->current = -1;
            list->top = 0;
            if (!strings || (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)))
                for (size_t i = gone.size(); i-- > 0;)
                    SendDeleteItem(box, ODT_LISTBOX, static_cast<UINT>(i), gone[i].data);
            InvalidateRect(box, nullptr, TRUE);
            return 0;
        }
        case LB_GETCOUNT:
            return static_cast<LRESULT>(list->entries.size());
        case LB_GETTEXT:
            return CopyEntry(*list, wParam, lParam, strings);
        case LB_GETTEXTLEN:
            if (!list->Valid(wParam)) return LB_ERR;
            // For a list without strings the length is that of the stored value in bytes, matching
            // what CopyEntry writes.
            return strings ? static_cast<LRESULT>(list->entries[wParam].text.size())
                           : sizeof(ULONG_PTR);
        case LB_GETITEMDATA:
            return list->Valid(wParam) ? static_cast<LRESULT>(list->entries[wParam].data) : LB_ERR;
        case LB_SETITEMDATA:
            if (!list->Valid(wParam)) return LB_ERR;
            list->entries[wParam].data = static_cast<ULONG_PTR>(lParam);
            return TRUE;
        case LB_SETCURSEL:
            // Only a single-selection list has one; -1 (or an index past the end) clears it.
            if (Multiple(box)) return LB_ERR;
            list->current = list->Valid(wParam) ? static_cast<int>(wParam) : -1;
            InvalidateRect(box, nullptr, TRUE);
            return list->current == -1 && static_cast<int>(wParam) != -1 ? LB_ERR : list->current;
        case LB_GETCURSEL:
            return list->current;
        case LB_SETSEL: {
            if (!Multiple(box)) return LB_ERR;
            auto index = static_cast<int>(lParam);
            // An lParam of -1 addresses the whole list: wParam then selects or clears every entry,
            // and the caret stays where it is.
            if (index == -1) {
                for (Entry& e : list->entries)
                    e.selected = wParam != 0;
                return 0;
            }
            if (!list->Valid(static_cast<WPARAM>(index))) return LB_ERR;
            list->entries[static_cast<size_t>(index)].selected = wParam != 0;
            return 0;
        }
        case LB_GETSEL:
            if (!list->Valid(wParam)) return LB_ERR;
            // The two kinds of list keep their selection in different places, so the answer comes
            // from the entry's flag or from comparing with `current`.
            return Multiple(box) ? list->entries[wParam].selected
                                 : static_cast<int>(wParam) == list->current;
        case LB_GETSELCOUNT:
            if (!Multiple(box)) return LB_ERR;
            return std::count_if(list->entries.begin(), list->entries.end(),
                                 [](const Entry& e) { return e.selected; });
        case LB_SELECTSTRING: {
            int at = Find(*list, wParam, lParam, false, strings);
            // A failed search returns before `current` is touched, so the earlier selection
            // survives it.
            if (at < 0 || Multiple(box)) return LB_ERR;
            list->current = at;
            InvalidateRect(box, nullptr, TRUE);
            return at;
        }
        case LB_FINDSTRING:
        case LB_FINDSTRINGEXACT:
            return Find(*list, wParam, lParam, message == LB_FINDSTRINGEXACT, strings);
        case LB_GETTOPINDEX:
            return list->top;
        case LB_SETTOPINDEX:
            // Index 0 is let through for an empty list, where Valid would refuse it, so a caller
            // can reset the scroll position without checking the count.
            if (!list->Valid(wParam) && wParam != 0) return LB_ERR;
            list->top = static_cast<int>(wParam);
            InvalidateRect(box, nullptr, TRUE);
            return 0;
        case LB_SETTABSTOPS: {
            // The old stops go first, so a count of 0 or a null array simply clears them. The new
            // ones are stored whether or not the style has LBS_USETABSTOPS; just the answer
            // depends on it.
            list->tabStops.clear();
            auto* stops = reinterpret_cast<const int*>(lParam);
            for (WPARAM i = 0; stops && i < wParam; ++i)
                list->tabStops.push_back(stops[i]);
            return (style & LBS_USETABSTOPS) ? TRUE : FALSE;
        }
        case LB_SETCARETINDEX:
            if (!list->Valid(wParam)) return LB_ERR;
            list->current = static_cast<int>(wParam);
            return 0;
        case LB_GETCARETINDEX:
            return list->current;
        case LB_GETITEMHEIGHT:
            // An entry's own height wins when it has one; otherwise, and also for an index outside
            // the list, the common height is the answer.
            if (list->Valid(wParam) && list->entries[wParam].height)
                return list->entries[wParam].height;
            return list->itemHeight;
        case LB_SETITEMHEIGHT:
            if (list->Valid(wParam) && (style & LBS_OWNERDRAWVARIABLE))
                list->entries[wParam].height = LOWORD(lParam);
            else
                list->itemHeight = LOWORD(lParam);
            return 0;
        case LB_GETITEMRECT: {
            if (!list->Valid(wParam) || !lParam) return LB_ERR;
            RECT client;
            GetClientRect(box, &client);
            int y = (static_cast<int>(wParam) - list->top) * list->itemHeight;
            *reinterpret_cast<RECT*>(lParam) = {0, y, client.right, y + list->itemHeight};
            return 1;
        }
        case WM_LBUTTONDOWN: {
            if (!IsWindowEnabled(box)) return 0;
            if (GetFocus() != box) SetFocus(box);
            // The divisor is kept at 1 or more because LB_SETITEMHEIGHT can store a height of 0.
            // The short cast restores the sign of the coordinate, which is negative above the
            // client area when the mouse is captured.
            int index =
                list->top + static_cast<short>(HIWORD(lParam)) / std::max(list->itemHeight, 1);
            UserSelect(box, list, index);
            return 0;
        }
        case WM_LBUTTONDBLCLK:
            if (StyleOf(box) & LBS_NOTIFY) NotifyCommand(box, LBN_DBLCLK);
            return 0;
        case WM_KEYDOWN: {
            int target = list->current;
            if (style & LBS_WANTKEYBOARDINPUT) {
                LRESULT answer = SendMessageW(
                    GetParent(box), WM_VKEYTOITEM,
                    MAKEWPARAM(static_cast<WORD>(wParam), static_cast<WORD>(list->current)),
                    reinterpret_cast<LPARAM>(box));
                // By the WM_VKEYTOITEM convention -2 says the parent has dealt with the key
                // entirely, and -1 asks for the default handling.
                if (answer == -2) return 0;
                if (answer >= 0) target = static_cast<int>(answer);
            }
            // The parent's handler may have destroyed the control or changed its entries, so both
            // the state and the last index are taken anew after the send.
            auto* again = State<ListBoxState>(box);
            if (!again) return 0;
            // An empty list gives -1. VK_DOWN then yields min(0, -1), equal to a cleared
            // selection, and nothing happens; VK_HOME yields 0, which UserSelect refuses as
            // outside the list.
            int last = static_cast<int>(again->list.entries.size()) - 1;
            switch (wParam) {
                case VK_DOWN:
                    target = std::min(target + 1, last);
                    break;
                case VK_UP:
                    target = std::max(target - 1, 0);
                    break;
                case VK_HOME:
                    target = 0;
                    break;
                case VK_END:
                    target = last;
                    break;
                default:
                    return 0;
            }
            // At either end of the list the clamped target equals the current entry, so holding an
            // arrow key there sends no repeated LBN_SELCHANGE.
            if (target != again->list.current) UserSelect(box, &again->list, target);
            return 0;
        }
        case WM_SETFOCUS:
            if (style & LBS_NOTIFY) NotifyCommand(box, LBN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            if (style & LBS_NOTIFY) NotifyCommand(box, LBN_KILLFOCUS);
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(box, &paint);
            const plat::WindowPainter* painter = dc ? Painter() : nullptr;
            if (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) {
                // The rows first: the painter's edge and scroll bar then lie over any row that
                // reaches under them.
                RECT client{};
                GetClientRect(box, &client);
                int page = 0;
                const RECT rows = OwnerListRows(*list, style, client.right, client.bottom, &page);
                DrawEntries(box, *list, ODT_LISTBOX, dc, rows, GetFocus() == box);
            }
            if (painter) painter->paintControl(box, dc);
            EndPaint(box, &paint);
            return 0;
        }
        case WM_GETDLGCODE:
            // Tells the dialog manager to leave arrow keys and characters to the list instead of
            // using them to move between controls.
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        default:
            return DefWindowProcW(box, message, wParam, lParam);
    }
}

// ---- COMBOBOX ----

struct ComboState : ControlState {
    // Entries and selection; a combo box has a single selection, so the entries' own flags are
    // unused and Describe passes false for `multiple`.
    ListModel list;
    // Stays 0 for a stock combo box, which CB_GETITEMHEIGHT takes as "no separate field height".
    int fieldHeight = 0;  // the selection field's item height, of an owner-drawn combo box
    // Changed by Drop alone, so that opening and closing come with their CBN_DROPDOWN and
    // CBN_CLOSEUP notifications.
    bool dropped = false;
    // Longest text of the edit part, in UTF-16 units, applied to typing and to WM_SETTEXT.
    // CB_LIMITTEXT with 0 restores this value.
    size_t limit = 0x7FFFFFFE;
    // Kept for CB_GETMINVISIBLE to hand back; the layout and hit testing in this control do not
    // use it.
    int minVisible = 30;
    void Describe(plat::WindowView* view) const override {
        list.DescribeInto(view, false);
        view->dropped = dropped;
        view->textLimit = static_cast<int>(limit);
    }
};

// The sunken edge and a pixel of margin above and below the selection field.
constexpr int kFieldBorders = 6;

// Either owner-draw style counts. The result governs the measuring at creation and whether the
// field's height can be set.
bool OwnerDrawnCombo(DWORD style) {
    return (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0;
}

// A closed drop-down combo box's window is its selection field within its borders.
void FitField(HWND combo, int fieldHeight) {
    // The low two bits of the style hold the combo box's kind as a number, so they are masked and
    // compared rather than tested as flags. A simple combo box shows its list permanently and
    // keeps its full height.
    if ((StyleOf(combo) & 3) == CBS_SIMPLE) return;
    RECT window{};
    GetWindowRect(combo, &window);
    // The width comes from the current window and SWP_NOMOVE makes the zero position ignored, so
    // the height alone changes. A field of 15 gives a window of 21.
    SetWindowPos(combo, nullptr, 0, 0, window.right - window.left, fieldHeight + kFieldBorders,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Brings the window text in line with `current`, and has to follow a change of selection for the
// edit part to show it. No selection, or an entry that holds just a value, leaves the text empty.
void ComboShowText(HWND combo, ComboState* state) {
    std::u16string text;
    if (state->list.current >= 0 && state->list.Valid(static_cast<WPARAM>(state->list.current)))
        text = state->list.entries[static_cast<size_t>(state->list.current)].text;
    StoreText(combo, text);
    InvalidateRect(combo, nullptr, TRUE);
}

void Drop(HWND combo, bool down) {
    auto* state = State<ComboState>(combo);
    // Asking for the state the list is already in does nothing, so the parent sees no doubled
    // notifications. A simple combo box has no list to drop or close.
    if (!state || state->dropped == down || (StyleOf(combo) & 3) == CBS_SIMPLE) return;
    if (down) {
        // The parent hears of the opening before `dropped` is set, which gives it the chance to
        // fill the list first. Its handler may destroy the control, hence the second lookup before
        // the flag is written.
        NotifyCommand(combo, CBN_DROPDOWN);
        if (auto* s = State<ComboState>(combo)) s->dropped = true;
    } else {
        // Cleared before the notification, so a parent that asks CB_GETDROPPEDSTATE while handling
        // CBN_CLOSEUP is told the list is closed, and the state is not needed after the send.
        state->dropped = false;
        NotifyCommand(combo, CBN_CLOSEUP);
    }
}

// The combo box's window procedure, built like ListBoxProc over the same model. Changes of
// selection made through messages update the text without notifying; CBN_SELCHANGE is sent for
// mouse and keyboard choices.
LRESULT CALLBACK ComboProc(HWND combo, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* state = State<ComboState>(combo);
    DWORD style = StyleOf(combo);
    bool strings = HasStrings(style, true);
    if (!state && message != WM_NCCREATE) return DefWindowProcW(combo, message, wParam, lParam);
    ListModel* list = state ? &state->list : nullptr;
    switch (message) {
        case WM_NCCREATE:
            SetState(combo, std::make_unique<ComboState>());
            return DefWindowProcW(combo, message, wParam, lParam);
        case WM_CREATE:
            if (OwnerDrawnCombo(style)) {
                // The selection field (itemID -1), offered the stock field's height, then the
                // list's entries.
                const int line = LineHeight(combo);
                // With the fallback line height of 13 the parent is offered 15 for the field; if
                // it accepts, FitField makes the window 15 + 6 = 21 high.
                const auto field = static_cast<int>(
                    Measure(combo, ODT_COMBOBOX, static_cast<UINT>(-1), line + 2, 0));
                const int entries = (style & CBS_OWNERDRAWFIXED)
                                        ? static_cast<int>(Measure(combo, ODT_COMBOBOX, 0, line, 0))
                                        : line;
                // Looked up after both measurements, since either send could have ended the
                // window's life; the heights are stored together once that is known.
                auto* s = State<ComboState>(combo);
                if (!s) return 0;
                s->fieldHeight = field;
                s->list.itemHeight = entries;
                FitField(combo, field);
            }
            return 0;
        case CB_ADDSTRING:
        case CB_INSERTSTRING: {
            int at =
                Insert(list, combo, ODT_COMBOBOX, message == CB_ADDSTRING && (style & CBS_SORT),
                       strings, message == CB_ADDSTRING ? -1 : static_cast<int>(wParam), lParam,
                       (style & CBS_OWNERDRAWVARIABLE) != 0);
            if (at == -2) {
                NotifyCommand(combo, static_cast<WORD>(CBN_ERRSPACE));
                return CB_ERRSPACE;
            }
            return at < 0 ? CB_ERR : at;
        }
        case CB_DELETESTRING: {
            if (!list->Valid(wParam)) return CB_ERR;
            Entry gone = list->entries[wParam];
            list->entries.erase(list->entries.begin() + static_cast<ptrdiff_t>(wParam));
            // Losing the selected entry also empties the shown text. Losing one above it just
            // moves the index, as the text still belongs to the same entry.
            if (list->current == static_cast<int>(wParam)) {
                list->current = -1;
                ComboShowText(combo, state);
            } else if (list->current > static_cast<int>(wParam)) {
                --list->current;
            }
            if (!strings || (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)))
                SendDeleteItem(combo, ODT_COMBOBOX, static_cast<UINT>(wParam), gone.data);
            return static_cast<LRESULT>(list->entries.size());
        }
        case CB_RESETCONTENT: {
            std::vector<Entry> gone;
            // As in the list box, the entries leave the model before the parent hears of them, so
            // its handlers find an empty list and no selection.
            gone.swap(list->entries);
            list->current = -1;
            StoreText(combo, u"");
            if (!strings || (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)))
                for (size_t i = gone.size(); i-- > 0;)
                    SendDeleteItem(combo, ODT_COMBOBOX, static_cast<UINT>(i), gone[i].data);
            InvalidateRect(combo, nullptr, TRUE);
            return CB_OKAY;
        }
        case CB_GETCOUNT:
            return static_cast<LRESULT>(list->entries.size());
        case CB_GETLBTEXT:
            return CopyEntry(*list, wParam, lParam, strings);
        case CB_GETLBTEXTLEN:
            if (!list->Valid(wParam)) return CB_ERR;
            return strings ? static_cast<LRESULT>(list->entries[wParam].text.size())
                           : sizeof(ULONG_PTR);
        case CB_GETITEMDATA:
            return list->Valid(wParam) ? static_cast<LRESULT>(list->entries[wParam].data) : CB_ERR;
        case CB_SETITEMDATA:
            if (!list->Valid(wParam)) return CB_ERR;
            list->entries[wParam].data = static_cast<ULONG_PTR>(lParam);
            return TRUE;
        case CB_SETCURSEL:
            list->current = list->Valid(wParam) ? static_cast<int>(wParam) : -1;
            ComboShowText(combo, state);
            // Clearing with -1 also answers CB_ERR, although it succeeded; callers can't tell it
            // from an index out of range by the result.
            return list->current == -1 ? CB_ERR : list->current;
        case CB_GETCURSEL:
            return list->current;
        case CB_SELECTSTRING: {
            int at = Find(*list, wParam, lParam, false, strings);
            if (at < 0) return CB_ERR;
            list->current = at;
            ComboShowText(combo, state);
            return at;
        }
        case CB_FINDSTRING:
        case CB_FINDSTRINGEXACT:
            return Find(*list, wParam, lParam, message == CB_FINDSTRINGEXACT, strings);
        case CB_LIMITTEXT:
            state->limit = wParam ? static_cast<size_t>(wParam) : 0x7FFFFFFE;
            return TRUE;
        case CB_SETMINVISIBLE:
            // A count of zero or less is refused and the earlier value stays.
            if (static_cast<int>(wParam) <= 0) return FALSE;
            state->minVisible = static_cast<int>(wParam);
            return TRUE;
        case CB_GETMINVISIBLE:
            return state->minVisible;
        case CB_SHOWDROPDOWN:
            Drop(combo, wParam != 0);
            return TRUE;
        case CB_GETDROPPEDSTATE:
            return state->dropped ? TRUE : FALSE;
        case CB_GETITEMHEIGHT:
            // Index -1 means the selection field. A combo box that was not owner-drawn has no
            // field height and answers with the list's row height instead.
            if (static_cast<int>(wParam) == -1 && state->fieldHeight) return state->fieldHeight;
            return list->itemHeight;
        case CB_SETITEMHEIGHT:
            // An index of 0 or more sets the common row height. -1 sets the field, and the window
            // is refitted at once so that the two do not drift apart; for a stock combo box -1 has
            // no effect.
            if (static_cast<int>(wParam) >= 0) {
                list->itemHeight = LOWORD(lParam);
            } else if (static_cast<int>(wParam) == -1 && OwnerDrawnCombo(style)) {
                state->fieldHeight = LOWORD(lParam);
                FitField(combo, state->fieldHeight);
            }
            return 0;
        case WM_SETTEXT: {
            // The edit part of a drop-down list shows only its selection.
            if ((style & 3) == CBS_DROPDOWNLIST) {
                // Starting after -1 searches from entry 0. The whole text must match, apart from
                // case, and a text not in the list leaves the selection and the shown text alone.
                int at = Find(*list, static_cast<WPARAM>(-1), lParam, true, strings);
                if (at < 0) return CB_ERR;
                list->current = at;
                ComboShowText(combo, state);
                return TRUE;
            }
            std::u16string text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"";
            // Text over the limit is cut to it rather than refused, so with a limit of 3 "abcd"
            // becomes "abc".
            if (text.size() > state->limit) text.resize(state->limit);
            StoreText(combo, text);
            return TRUE;
        }
        case WM_CHAR: {
            // Typing into the edit part of a drop-down combo box.
            if ((style & 3) == CBS_DROPDOWNLIST) return 0;
            std::u16string text = TextOf(combo);
            auto c = static_cast<char16_t>(wParam);
            // Tested before the control characters are filtered out, since backspace is itself
            // below the space character, and before the limit, so a full field can still be
            // shortened.
            if (c == VK_BACK) {
                if (text.empty()) return 0;
                text.pop_back();
            } else if (c < u' ' || text.size() >= state->limit) {
                return 0;
            } else {
                text.push_back(c);
            }
            // Stored before the two notifications, so a parent that reads the text in its
            // CBN_EDITUPDATE or CBN_EDITCHANGE handler gets the new one. Characters that were
            // refused returned earlier and notify nothing.
            StoreText(combo, text);
            NotifyCommand(combo, CBN_EDITUPDATE);
            NotifyCommand(combo, CBN_EDITCHANGE);
            return 0;
        }
        case WM_LBUTTONDOWN: {
            if (!IsWindowEnabled(combo)) return 0;
            if (GetFocus() != combo) SetFocus(combo);
            // SetFocus sends messages that can reach the parent, so the state is fetched again
            // before it is used.
            auto* s = State<ComboState>(combo);
            if (!s) return 0;
            // The first click just opens the list, wherever it lands; choosing an entry takes a
            // second one.
            if (!s->dropped) {
                Drop(combo, true);
                return 0;
            }
            RECT client;
            GetClientRect(combo, &client);
            // Measured from the bottom of the edit part, where the list begins. With a client
            // height of 21 and rows of 13, a click at 50 gives 29 / 13 = 2. A click at 20 is
            // negative and is mapped to -1 explicitly, because -1 / 13 would round to 0 and pick
            // the first entry.
            int y = static_cast<short>(HIWORD(lParam)) - client.bottom;
            int index = y < 0 ? -1 : y / std::max(s->list.itemHeight, 1);
            // A click on the edit part or below the last entry closes the list without changing
            // the selection, and the parent hears CBN_SELENDCANCEL before CBN_CLOSEUP.
            if (index < 0 || !s->list.Valid(static_cast<WPARAM>(index))) {
                NotifyCommand(combo, CBN_SELENDCANCEL);
                Drop(combo, false);
                return 0;
            }
            // Selection and text are both in place before the first notification, and `s` is not
            // used after it; Drop looks the state up for itself.
            s->list.current = index;
            ComboShowText(combo, s);
            NotifyCommand(combo, CBN_SELCHANGE);
            NotifyCommand(combo, CBN_SELENDOK);
            Drop(combo, false);
            return 0;
        }
        case WM_KEYDOWN: {
            if (wParam == VK_F4) {
                Drop(combo, !state->dropped);
                return 0;
            }
            int last = static_cast<int>(list->entries.size()) - 1;
            int target = list->current;
            if (wParam == VK_DOWN)
                target = std::min(target + 1, last);
            else if (wParam == VK_UP)
                target = std::max(target - 1, 0);
            else
                return 0;
            // At an end of the list the clamped index equals the current one and nothing is sent:
            // with 3 entries and current 2, VK_DOWN gives min(3, 2) = 2.
            if (target == list->current || target < 0) return 0;
            list->current = target;
            ComboShowText(combo, state);
            NotifyCommand(combo, CBN_SELCHANGE);
            // A closed list settles the choice at once.
            if (auto* s = State<ComboState>(combo); s && !s->dropped)
                NotifyCommand(combo, CBN_SELENDOK);
            return 0;
        }
        case WM_SETFOCUS:
            NotifyCommand(combo, CBN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            // Leaving the control closes an open list as a cancel, and the parent hears of that
            // before CBN_KILLFOCUS.
            if (state->dropped) {
                NotifyCommand(combo, CBN_SELENDCANCEL);
                Drop(combo, false);
            }
            NotifyCommand(combo, CBN_KILLFOCUS);
            return 0;
        case WM_PAINT: {
            // The field, its button and an owner-drawn selection field come from the painter.
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(combo, &paint);
            if (const plat::WindowPainter* painter = Painter(); painter && dc)
                painter->paintControl(combo, dc);
            if (auto* s = State<ComboState>(combo); s && s->dropped && OwnerDrawnCombo(style)) {
                RECT client;
                GetClientRect(combo, &client);
                const RECT below{0, client.bottom, client.right, client.bottom};
                DrawEntries(combo, s->list, ODT_COMBOBOX, dc, below, false);
            }
            EndPaint(combo, &paint);
            return 0;
        }
        default:
            return DefWindowProcW(combo, message, wParam, lParam);
    }
}

// Its constructor runs during static initialisation, so both classes are registered at load
// without an explicit call. It also registers a reset that lifts the entry limit, so a limit set
// for one run does not carry over to the next.
struct Registrar {
    Registrar() {
        RegisterSystemClass(u"ListBox", ListBoxProc, 0);
        RegisterSystemClass(u"ComboBox", ComboProc, 0);
        plat::RegisterReset([] { g_capacity = SIZE_MAX; });
    }
} g_registrar;

}  // namespace

// Takes effect from the next insertion in both kinds of control. A limit of 2 lets two entries in
// and answers the third with LB_ERRSPACE or CB_ERRSPACE; 0 refuses the first one already.
void plat::hooks::SetListCapacity(size_t entries) {
    g_capacity = entries;
}
