// The tab control a property sheet shows its pages' titles in, and the tree view. A click on a
// tab asks the parent with TCN_SELCHANGING (non-zero keeps the current tab), then selects and
// sends TCN_SELCHANGE; TCM_SETCURSEL selects without notifying. Tabs are kTabWidth wide, so a
// click at x = i * kTabWidth + 1 picks tab i. A tree view keeps its items in order; selecting
// one sends TVN_SELCHANGINGW (non-zero refuses) and TVN_SELCHANGEDW.
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "user_internal.h"
#include "win/commctrl.h"
#include "win/user.h"

namespace plat::user {
// Runs both controls as window procedures over a state object that WM_NCCREATE attaches to the
// window and that each later message fetches again. Messages edit this state and mostly invalidate
// the window afterwards, while Describe copies it into the window view. Tree items lie in one flat
// vector linked by parent handles, and the rows to show, scroll to or click are worked out from it
// on demand through Shown and FirstVisible. Notifications run the parent's code, so after one that
// can refuse a change the state is fetched anew before it is written.
inline constexpr int kTabWidth = 80;
}

namespace {

using namespace plat::user;

struct Tab {
    std::u16string text;
    // The caller's own value, handed back unchanged by TCM_GETITEMW.
    LPARAM param;
};

// The tabs in display order and the index of the selected one. The index is -1 while there are no
// tabs: the first insertion selects tab 0, and a deletion pulls the index back inside the vector.
struct TabState : ControlState {
    std::vector<Tab> tabs;
    int current = -1;
    void Describe(plat::WindowView* view) const override {
        for (size_t i = 0; i < tabs.size(); ++i)
            view->entries.push_back({tabs[i].text, static_cast<ULONG_PTR>(tabs[i].param),
                                     static_cast<int>(i) == current});
        view->selection = current;
    }
};

LRESULT CALLBACK TabProc(HWND tabs, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* s = State<TabState>(tabs);
    // Messages that arrive before WM_NCCREATE has attached the state go to the default procedure,
    // so the cases below can use s without a check.
    if (!s && message != WM_NCCREATE) return DefWindowProcW(tabs, message, wParam, lParam);
    switch (message) {
        case WM_NCCREATE:
            SetState(tabs, std::make_unique<TabState>());
            return DefWindowProcW(tabs, message, wParam, lParam);
        case TCM_INSERTITEMW: {
            auto* item = reinterpret_cast<const TCITEMW*>(lParam);
            if (!item) return -1;
            // An index past the end appends: with 2 tabs, a wParam of 99 inserts at 2.
            size_t at = std::min(static_cast<size_t>(wParam), s->tabs.size());
            // Fields the mask does not name may hold anything, so they are replaced by an empty
            // text and a zero param.
            Tab tab{(item->mask & TCIF_TEXT) && item->pszText ? item->pszText : u"",
                    (item->mask & TCIF_PARAM) ? item->lParam : 0};
            s->tabs.insert(s->tabs.begin() + static_cast<ptrdiff_t>(at), tab);
            // Keeps the same tab selected when the new one lands at or before it: with current 1
            // and an insertion at 1, the old tab 1 is now tab 2 and current follows it.
            if (s->current >= static_cast<int>(at)) ++s->current;
            // The first tab of an empty control becomes the selected one, without a notification.
            if (s->current < 0) s->current = 0;
            InvalidateRect(tabs, nullptr, TRUE);
            return static_cast<LRESULT>(at);
        }
        case TCM_DELETEITEM:
            if (wParam >= s->tabs.size()) return FALSE;
            s->tabs.erase(s->tabs.begin() + static_cast<ptrdiff_t>(wParam));
            // Deleting the last of 3 tabs while it is selected leaves size 2 and moves current
            // from 2 to 1. Deleting the sole tab gives -1, which means no selection.
            if (s->current >= static_cast<int>(s->tabs.size()))
                s->current = static_cast<int>(s->tabs.size()) - 1;
            return TRUE;
        case TCM_GETITEMCOUNT:
            return static_cast<LRESULT>(s->tabs.size());
        case TCM_GETCURSEL:
            return s->current;
        case TCM_SETCURSEL: {
            // wParam is unsigned, so a caller's -1 is a huge index and is refused here too, with
            // the selection left as it was.
            if (wParam >= s->tabs.size()) return -1;
            int old = s->current;
            s->current = static_cast<int>(wParam);
            InvalidateRect(tabs, nullptr, TRUE);
            return old;
        }
        case TCM_GETITEMW: {
            auto* item = reinterpret_cast<TCITEMW*>(lParam);
            if (!item || wParam >= s->tabs.size()) return FALSE;
            // The text goes into the caller's buffer, so both the pointer and a positive size are
            // needed. Without them the text is skipped and the rest of the request is still
            // served.
            if ((item->mask & TCIF_TEXT) && item->pszText && item->cchTextMax > 0)
                CopyText(s->tabs[wParam].text, static_cast<WPARAM>(item->cchTextMax),
                         reinterpret_cast<LPARAM>(item->pszText));
            if (item->mask & TCIF_PARAM) item->lParam = s->tabs[wParam].param;
            return TRUE;
        }
        case WM_LBUTTONDOWN: {
            // The low word is read as signed, since a client x can be negative. An x of 161 gives
            // 161 / 80 = 2, the third tab. Clicks beyond the tabs or on the current one end below
            // without asking the parent.
            int index = static_cast<short>(LOWORD(lParam)) / kTabWidth;
            if (index < 0 || index >= static_cast<int>(s->tabs.size()) || index == s->current)
                return 0;
            NMHDR note{};
            if (NotifyParent(tabs, &note, TCN_SELCHANGING)) return 0;
            // The parent's handler may have destroyed the control while it answered, so the state
            // is looked up again instead of using s.
            if (auto* again = State<TabState>(tabs)) {
                // Stored before TCN_SELCHANGE goes out, so a parent that asks with TCM_GETCURSEL
                // in its handler gets the new tab.
                again->current = index;
                InvalidateRect(tabs, nullptr, TRUE);
            }
            NMHDR changed{};
            NotifyParent(tabs, &changed, TCN_SELCHANGE);
            return 0;
        }
        case WM_PAINT:
            return PaintStock(tabs);
        default:
            return DefWindowProcW(tabs, message, wParam, lParam);
    }
}

// ---- Tree view ----

struct TreeItem {
    // Taken from TreeState::next and passed to callers as an HTREEITEM. It is a number, not an
    // address, so it stays valid when the vector moves its items.
    UINT_PTR handle;
    UINT_PTR parent;  // 0 at the root
    std::u16string text;
    LPARAM param;
    // TVIS_ bits. TVIS_EXPANDED among them decides in Shown whether the items below are rows.
    UINT state;
    // The caller's cChildren as given on insertion. It is not counted from the items actually
    // below this one.
    int children;
};

// A tree kept as a flat list. Every non-zero parent handle names an item in the list, because
// insertion checks the parent and deletion takes whole subtrees. The loops that climb from item to
// parent rely on this.
struct TreeState : ControlState {
    std::vector<TreeItem> items;  // each parent before its children, siblings in order
    // Counts up and is never set back, so the handle of a deleted item is not given out again.
    // Starting at 1 leaves 0 free to mean no item or the root.
    UINT_PTR next = 1;
    UINT_PTR selected = 0;
    // May name an item that has since been deleted or hidden under a closed parent. Read it
    // through FirstVisible, which settles both cases.
    UINT_PTR top = 0;  // the first visible item; 0 for the first shown one
    void Describe(plat::WindowView* view) const override {
        const std::vector<UINT_PTR> shown = Shown();
        const auto first = std::find(shown.begin(), shown.end(), FirstVisible());
        view->topIndex = first == shown.end() ? 0 : static_cast<int>(first - shown.begin());
        for (const TreeItem& item : items) {
            int depth = 0;
            // Climbs to the root to count the levels: a root item has depth 0, its child 1. The
            // result of Find is used unchecked because a parent cannot be missing from the list.
            for (UINT_PTR p = item.parent; p; p = Find(p)->parent)
                ++depth;
            view->treeItems.push_back({item.handle, depth, item.text, item.param,
                                       (item.state & TVIS_EXPANDED) != 0, item.handle == selected});
        }
    }
    // A linear search. No item has handle 0, so Find(0) is null, and that is what ends the loops
    // that climb through parents.
    const TreeItem* Find(UINT_PTR handle) const {
        for (const TreeItem& i : items)
            if (i.handle == handle) return &i;
        return nullptr;
    }
    TreeItem* Find(UINT_PTR handle) {
        // as_const picks the const overload; without it this function would call itself without
        // end. Casting the const away is allowed because the object is not const here. The pointer
        // lasts until items is next changed.
        return const_cast<TreeItem*>(std::as_const(*this).Find(handle));
    }
    // An item counts as within itself. An ancestor of 0 matches nothing, so callers that mean the
    // whole tree must test for 0 themselves.
    bool Within(UINT_PTR item, UINT_PTR ancestor) const {
        for (const TreeItem* i = Find(item); i; i = Find(i->parent))
            if (i->handle == ancestor) return true;
        return false;
    }
    // The items whose parents are all expanded, in display order.
    std::vector<UINT_PTR> Shown() const {
        std::vector<UINT_PTR> out;
        for (const TreeItem& i : items) {
            // A root item has no parent to check and stays shown. For the others, one closed
            // ancestor at any level is enough to hide the item.
            bool shown = true;
            for (const TreeItem* p = Find(i.parent); p && shown; p = Find(p->parent))
                shown = (p->state & TVIS_EXPANDED) != 0;
            if (shown) out.push_back(i.handle);
        }
        return out;
    }
    // The top row: the item scrolled to while it shows, else the nearest shown item above it.
    UINT_PTR FirstVisible() const {
        const std::vector<UINT_PTR> shown = Shown();
        if (shown.empty()) return 0;
        // Climbs from the stored item to the first ancestor that is a row. If A holds A1 and top
        // is A1, closing A makes A the top row. A deleted top finds nothing, and the first row is
        // answered instead.
        for (const TreeItem* i = Find(top); i; i = Find(i->parent))
            if (std::find(shown.begin(), shown.end(), i->handle) != shown.end()) return i->handle;
        return shown.front();
    }
    // The position after the last of `parent`'s subtree.
    size_t EndOf(UINT_PTR parent) const {
        // With items A, A1, A1a, B, where the names show the nesting, EndOf(A) and EndOf(A1) are
        // both 3 and EndOf(0) is 4. An insertion at that position comes after every descendant,
        // not just after the item itself.
        size_t end = 0;
        for (size_t k = 0; k < items.size(); ++k)
            if (items[k].handle == parent || (parent && Within(items[k].handle, parent)))
                end = k + 1;
        return parent ? end : items.size();
    }
};

UINT_PTR Handle(HTREEITEM item) {
    return reinterpret_cast<UINT_PTR>(item);
}

// These values are markers in the place of a handle and name no item, so they must not be looked
// up as one.
bool Special(HTREEITEM item) {
    return item == TVI_ROOT || item == TVI_FIRST || item == TVI_LAST || item == TVI_SORT;
}

// Fills the fields the caller's mask asks for, and the handle in any case. It serves both
// TVM_GETITEMW and the notes of Select, so mask, stateMask and the text buffer must be set before
// the call.
void FillItem(const TreeItem& from, TVITEMW* to) {
    to->hItem = reinterpret_cast<HTREEITEM>(from.handle);
    if (to->mask & TVIF_PARAM) to->lParam = from.param;
    if (to->mask & TVIF_STATE) to->state = from.state & to->stateMask;
    if ((to->mask & TVIF_TEXT) && to->pszText && to->cchTextMax > 0)
        CopyText(from.text, static_cast<WPARAM>(to->cchTextMax),
                 reinterpret_cast<LPARAM>(to->pszText));
    if (to->mask & TVIF_CHILDREN) to->cChildren = from.children;
}

// Changes the selection for clicks and TVM_SELECTITEM alike, with `action` telling the parent
// which it was. Item 0 clears the selection. Returns false for an unknown item, a refusal by the
// parent, or a control destroyed while asking.
bool Select(HWND tree, UINT_PTR item, UINT action) {
    auto* s = State<TreeState>(tree);
    if (!s || (item && !s->Find(item))) return false;
    // Choosing the selected item again succeeds without notifying, so the parent sees no change
    // that did not happen.
    if (s->selected == item) return true;
    NMTREEVIEWW note{};
    note.action = action;
    note.itemOld.mask = note.itemNew.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_STATE;
    if (const TreeItem* old = s->Find(s->selected)) FillItem(*old, &note.itemOld);
    if (const TreeItem* now = s->Find(item)) FillItem(*now, &note.itemNew);
    if (NotifyParent(tree, &note.hdr, TVN_SELCHANGINGW)) return false;
    // TVN_SELCHANGINGW ran the parent's code, which may have destroyed the tree, so the old
    // pointer must not be used.
    s = State<TreeState>(tree);
    if (!s) return false;
    // Set before TVN_SELCHANGEDW, so that a handler asking for the caret item gets the new one.
    // The state is not touched after that notification.
    s->selected = item;
    InvalidateRect(tree, nullptr, TRUE);
    NotifyParent(tree, &note.hdr, TVN_SELCHANGEDW);
    return true;
}

LRESULT CALLBACK TreeProc(HWND tree, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* s = State<TreeState>(tree);
    if (!s && message != WM_NCCREATE) return DefWindowProcW(tree, message, wParam, lParam);
    switch (message) {
        case WM_NCCREATE:
            SetState(tree, std::make_unique<TreeState>());
            return DefWindowProcW(tree, message, wParam, lParam);
        case TVM_INSERTITEMW: {
            auto* insert = reinterpret_cast<const TVINSERTSTRUCTW*>(lParam);
            if (!insert) return 0;
            // Both TVI_ROOT and null mean a root item, stored as parent 0. Any other parent has to
            // exist, or the insertion fails with 0 before a handle is used up.
            UINT_PTR parent =
                insert->hParent == TVI_ROOT || !insert->hParent ? 0 : Handle(insert->hParent);
            if (parent && !s->Find(parent)) return 0;
            TreeItem item{s->next++, parent, {}, 0, 0, 0};
            const TVITEMW& from = insert->item;
            // LPSTR_TEXTCALLBACKW is a marker, not a string, and must not be read. Such an item
            // keeps an empty text.
            if ((from.mask & TVIF_TEXT) && from.pszText && from.pszText != LPSTR_TEXTCALLBACKW)
                item.text = from.pszText;
            if (from.mask & TVIF_PARAM) item.param = from.lParam;
            if (from.mask & TVIF_STATE) item.state = from.state & from.stateMask;
            if (from.mask & TVIF_CHILDREN) item.children = from.cChildren;
            size_t at;
            if (insert->hInsertAfter == TVI_FIRST) {
                // The first child goes directly behind its parent, ahead of its siblings, which
                // keeps parents before children. A first root item goes to the front of the list.
                at = parent ? static_cast<size_t>(std::find_if(s->items.begin(), s->items.end(),
                                                               [&](const TreeItem& i) {
                                                                   return i.handle == parent;
                                                               }) -
                                                  s->items.begin()) +
                                  1
                            : 0;
            } else if (insert->hInsertAfter == TVI_SORT) {
                // Starts from the end of the parent's subtree, for when no sibling sorts later.
                // Otherwise the new item goes before the first greater sibling: "b" goes between
                // "a" and "c". Equal texts keep their order of insertion, and comparing UTF-16
                // units puts "B" before "a".
                at = s->EndOf(parent);
                for (size_t k = 0; k < s->items.size(); ++k)
                    if (s->items[k].parent == parent && s->items[k].text > item.text) {
                        at = k;
                        break;
                    }
            } else if (!Special(insert->hInsertAfter) && s->Find(Handle(insert->hInsertAfter))) {
                // Goes behind the whole subtree of the named item, so the new item does not come
                // between that item and its children.
                at = s->EndOf(Handle(insert->hInsertAfter));
            } else {
                // Covers TVI_LAST and also a handle that names no item: the new item goes last
                // under its parent.
                at = s->EndOf(parent);
            }
            s->items.insert(s->items.begin() + static_cast<ptrdiff_t>(at), item);
            InvalidateRect(tree, nullptr, TRUE);
            return static_cast<LRESULT>(item.handle);
        }
        case TVM_DELETEITEM: {
            auto target = reinterpret_cast<HTREEITEM>(lParam);
            // TVI_ROOT or null becomes 0 and empties the whole tree.
            UINT_PTR h = target == TVI_ROOT || !target ? 0 : Handle(target);
            if (h && !s->Find(h)) return FALSE;
            // Copies the doomed items first, because the notifications below go out after the
            // items have left the tree and still need each handle and param.
            std::vector<TreeItem> gone;
            for (const TreeItem& i : s->items)
                if (!h || s->Within(i.handle, h)) gone.push_back(i);
            // Clears a selection that is about to vanish, so that `selected` does not name a
            // missing item. No selection notification is sent for this.
            if (std::any_of(gone.begin(), gone.end(),
                            [&](const TreeItem& i) { return i.handle == s->selected; }))
                s->selected = 0;
            std::erase_if(s->items,
                          [&](const TreeItem& i) { return !h || s->Within(i.handle, h); });
            // The parent can free what it keeps behind each param here. Its handlers may change or
            // destroy the tree, so this loop works on the copies and leaves s alone.
            for (const TreeItem& i : gone) {
                NMTREEVIEWW note{};
                note.itemOld.mask = TVIF_HANDLE | TVIF_PARAM;
                note.itemOld.hItem = reinterpret_cast<HTREEITEM>(i.handle);
                note.itemOld.lParam = i.param;
                NotifyParent(tree, &note.hdr, TVN_DELETEITEMW);
            }
            InvalidateRect(tree, nullptr, TRUE);
            return TRUE;
        }
        case TVM_EXPAND: {
            TreeItem* item = s->Find(Handle(reinterpret_cast<HTREEITEM>(lParam)));
            if (!item) return FALSE;
            // Keeps the two bits that hold the action and drops the flags above them. An action
            // that is neither expand nor a toggle of a closed item closes it.
            UINT action = static_cast<UINT>(wParam) & 3;
            bool expand =
                action == TVE_EXPAND || (action == TVE_TOGGLE && !(item->state & TVIS_EXPANDED));
            if (expand)
                item->state |= TVIS_EXPANDED;
            else
                item->state &= ~static_cast<UINT>(TVIS_EXPANDED);
            InvalidateRect(tree, nullptr, TRUE);
            return TRUE;
        }
        case TVM_SELECTITEM:
            if (wParam == TVGN_FIRSTVISIBLE) {
                // Scrolls so the item is the top row, as far as the rows below it allow; an
                // item under a closed parent cannot be the top row.
                const UINT_PTR wanted = Handle(reinterpret_cast<HTREEITEM>(lParam));
                const std::vector<UINT_PTR> shown = s->Shown();
                auto at = std::find(shown.begin(), shown.end(), wanted);
                if (!wanted || at == shown.end()) return FALSE;
                RECT client{};
                GetClientRect(tree, &client);
                // A client area lower than one row still counts as one, so the scroll limit below
                // stays within the list.
                const ptrdiff_t rows = std::max<ptrdiff_t>(1, client.bottom / kBaseUnitY);
                // The highest top index that still fills the window: with 20 shown items and 8
                // rows it is 12, so a wish for item 15 puts item 12 on top, and a wish for item 5
                // is met exactly.
                const ptrdiff_t last =
                    std::max<ptrdiff_t>(0, static_cast<ptrdiff_t>(shown.size()) - rows);
                s->top = shown[static_cast<size_t>(std::min(at - shown.begin(), last))];
                InvalidateRect(tree, nullptr, TRUE);
                return TRUE;
            }
            if (wParam != TVGN_CARET) return FALSE;
            // A null item is passed on as 0 and clears the selection, if the parent agrees.
            return Select(tree, Handle(reinterpret_cast<HTREEITEM>(lParam)), TVC_UNKNOWN) ? TRUE
                                                                                          : FALSE;
        case TVM_GETCOUNT:
            return static_cast<LRESULT>(s->items.size());
        case TVM_GETVISIBLECOUNT: {
            RECT client{};
            GetClientRect(tree, &client);
            // Counts whole rows that fit, not items, so it can be more than the tree holds.
            return client.bottom / kBaseUnitY;
        }
        case TVM_ENSUREVISIBLE: {
            // Expands the item's parents, then scrolls it into the rows; answers whether it
            // only scrolled.
            const UINT_PTR wanted = Handle(reinterpret_cast<HTREEITEM>(lParam));
            const TreeItem* item = s->Find(wanted);
            if (!item) return FALSE;
            bool expanded = false;
            for (TreeItem* p = s->Find(item->parent); p; p = s->Find(p->parent))
                if (!(p->state & TVIS_EXPANDED)) {
                    p->state |= TVIS_EXPANDED;
                    expanded = true;
                }
            RECT client{};
            GetClientRect(tree, &client);
            const ptrdiff_t rows = std::max<ptrdiff_t>(1, client.bottom / kBaseUnitY);
            // Taken after the parents were opened, so the wanted item is certain to be in it and
            // the indexes below count the new rows.
            const std::vector<UINT_PTR> shown = s->Shown();
            const ptrdiff_t at = std::find(shown.begin(), shown.end(), wanted) - shown.begin();
            const ptrdiff_t first =
                std::find(shown.begin(), shown.end(), s->FirstVisible()) - shown.begin();
            ptrdiff_t newFirst = first;
            if (at < first) newFirst = at;
            // Scrolls down just far enough to make the item the last row: with 5 rows, first 0 and
            // item 7, the new top is 3 and rows 3 to 7 show. An item above the top becomes the top
            // itself.
            if (at >= first + rows) newFirst = at - rows + 1;
            const bool scrolled = newFirst != first;
            s->top = shown[static_cast<size_t>(newFirst)];
            if (scrolled || expanded) InvalidateRect(tree, nullptr, TRUE);
            return scrolled && !expanded ? TRUE : FALSE;
        }
        case TVM_GETNEXTITEM: {
            UINT_PTR from = Handle(reinterpret_cast<HTREEITEM>(lParam));
            auto answer = [](UINT_PTR h) { return static_cast<LRESULT>(h); };
            switch (wParam) {
                case TVGN_ROOT:
                    for (const TreeItem& i : s->items)
                        if (!i.parent) return answer(i.handle);
                    return 0;
                case TVGN_CARET:
                    return answer(s->selected);
                case TVGN_FIRSTVISIBLE:
                    return answer(s->FirstVisible());
                case TVGN_NEXTVISIBLE:
                case TVGN_PREVIOUSVISIBLE: {
                    // Next and previous here follow the rows across levels, so the row after an
                    // open parent is its first child. Rows scrolled out of the window count too;
                    // an item under a closed parent gets 0.
                    const std::vector<UINT_PTR> shown = s->Shown();
                    auto at = std::find(shown.begin(), shown.end(), from);
                    if (at == shown.end()) return 0;
                    if (wParam == TVGN_NEXTVISIBLE)
                        return at + 1 == shown.end() ? 0 : answer(*(at + 1));
                    return at == shown.begin() ? 0 : answer(*(at - 1));
                }
                case TVGN_PARENT: {
                    const TreeItem* i = s->Find(from);
                    return i ? answer(i->parent) : 0;
                }
                case TVGN_CHILD:
                    // With a null item this finds the first root item, because root items have
                    // parent 0.
                    for (const TreeItem& i : s->items)
                        if (i.parent == from) return answer(i.handle);
                    return 0;
                case TVGN_NEXT:
                case TVGN_PREVIOUS: {
                    const TreeItem* me = s->Find(from);
                    if (!me) return 0;
                    // Siblings need not be neighbours in the list, since their subtrees lie
                    // between them, so they are collected first. The item itself is among them, so
                    // the search below finds it.
                    std::vector<UINT_PTR> siblings;
                    for (const TreeItem& i : s->items)
                        if (i.parent == me->parent) siblings.push_back(i.handle);
                    auto at = std::find(siblings.begin(), siblings.end(), from);
                    if (wParam == TVGN_NEXT)
                        return at + 1 == siblings.end() ? 0 : answer(*(at + 1));
                    return at == siblings.begin() ? 0 : answer(*(at - 1));
                }
                default:
                    return 0;
            }
        }
        case TVM_GETITEMW: {
            auto* item = reinterpret_cast<TVITEMW*>(lParam);
            const TreeItem* found = item ? s->Find(Handle(item->hItem)) : nullptr;
            if (!found) return FALSE;
            FillItem(*found, item);
            return TRUE;
        }
        case TVM_SETITEMW: {
            auto* item = reinterpret_cast<const TVITEMW*>(lParam);
            TreeItem* found = item ? s->Find(Handle(item->hItem)) : nullptr;
            if (!found) return FALSE;
            if ((item->mask & TVIF_TEXT) && item->pszText && item->pszText != LPSTR_TEXTCALLBACKW)
                found->text = item->pszText;
            if (item->mask & TVIF_PARAM) found->param = item->lParam;
            // Replaces just the bits in stateMask: state 0x22 with mask 0x02 and a new value of 0
            // becomes 0x20.
            if (item->mask & TVIF_STATE)
                found->state = (found->state & ~item->stateMask) | (item->state & item->stateMask);
            InvalidateRect(tree, nullptr, TRUE);
            return TRUE;
        }
        case WM_LBUTTONDOWN: {
            // Rows of shown items, kBaseUnitY high, from the top.
            if (GetFocus() != tree) SetFocus(tree);
            const int row = static_cast<short>(HIWORD(lParam)) / kBaseUnitY;
            const std::vector<UINT_PTR> shown = s->Shown();
            const auto top = std::find(shown.begin(), shown.end(), s->FirstVisible());
            // Clicked rows count from the top row, not from the first item: with the top at index
            // 3, a click in row 2 picks index 5. A click below the last row selects nothing.
            const auto index = (top - shown.begin()) + row;
            if (row >= 0 && index < static_cast<ptrdiff_t>(shown.size()))
                Select(tree, shown[static_cast<size_t>(index)], TVC_BYMOUSE);
            return 0;
        }
        case WM_PAINT:
            return PaintStock(tree);
        default:
            return DefWindowProcW(tree, message, wParam, lParam);
    }
}

struct Registrar {
    // Runs when the static object below is built, so both classes are registered at program start
    // without a call from elsewhere.
    Registrar() {
        RegisterSystemClass(WC_TABCONTROLW, TabProc, 0);
        RegisterSystemClass(WC_TREEVIEWW, TreeProc, 0);
    }
} g_registrar;

}  // namespace
