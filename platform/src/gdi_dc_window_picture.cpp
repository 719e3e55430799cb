// The picture of a live dialog, page or property sheet: the window table's view of the window
// and its visible children, each control described by its class and style and drawn where it
// stands on the screen.
#include "plat/gdi_dc_paint.h"
#include "plat/windows_view.h"
#include "win/user_controls.h"

namespace plat {
namespace {

RECT Relative(const RECT& r, const RECT& origin) {
    return {r.left - origin.left, r.top - origin.top, r.right - origin.left, r.bottom - origin.top};
}

void TakeState(const WindowView& view, ControlPicture* c) {
    // An edit that hides its text shows as many of its character.
    c->text = view.passwordChar ? std::u16string(view.text.size(), view.passwordChar) : view.text;
    c->enabled = view.enabled;
    c->focused = view.focused;
    c->check = view.check;
    for (const ListEntryView& entry : view.entries)
        c->items.push_back(entry.text);
    c->selected = view.selection;
    c->top = view.topIndex;
    if (view.rangeMax > view.rangeMin || view.position != 0) {
        c->minimum = view.rangeMin;
        c->maximum = view.rangeMax;
        c->position = view.position;
        c->page = view.pageSize;
    }
    if (view.imageType == IMAGE_ICON) c->icon = static_cast<HICON>(view.image);
    if (view.imageType == IMAGE_BITMAP) c->bitmap = static_cast<HBITMAP>(view.image);
}

}  // namespace

DialogPicture PictureOfWindow(HWND window) {
    DialogPicture picture;
    const std::vector<WindowView> tree = ViewWindowTree(window);
    if (tree.empty()) return picture;
    const WindowView& root = tree.front();
    picture.caption = root.text;
    picture.width = root.screenRect.right - root.screenRect.left;
    picture.height = root.screenRect.bottom - root.screenRect.top;
    for (size_t i = 1; i < tree.size(); ++i) {
        const WindowView& view = tree[i];
        ControlPicture control;
        if (!view.visible || !DescribeControl(view.className, view.style, &control)) continue;
        control.rect = Relative(view.screenRect, root.screenRect);
        TakeState(view, &control);
        picture.controls.push_back(std::move(control));
    }
    return picture;
}

bool WriteWindowPng(HWND window, const std::string& path) {
    const DialogPicture picture = PictureOfWindow(window);
    return picture.width > 0 && picture.height > 0 && WriteDialogPng(picture, path);
}

}  // namespace plat
