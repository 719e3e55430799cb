// The plain-style control painter: every control drawn with public GDI calls only, in the
// system colours, so that a picture shows what a dialog holds (texts, states, values) rather
// than any theme. Sizes of check marks, arrows and thumbs follow the system metrics.
#include <algorithm>

#include "plat/gdi_bitmaps.h"
#include "plat/gdi_dc_paint.h"
#include "plat/machine.h"

namespace plat {
namespace {

// Pens and brushes made for one control, deleted when it is painted.
class Objects {
  public:
    Objects() = default;
    // A copy would hold the same handles, and both destructors would then delete them, so copying
    // is ruled out.
    Objects(const Objects&) = delete;
    Objects& operator=(const Objects&) = delete;
    // Deletion happens when the scope ends, so a function that selects one of these pens or
    // brushes must put the old object back into the context first: GDI does not delete a pen or
    // brush that is still selected.
    ~Objects() {
        for (HGDIOBJ object : made_)
            DeleteObject(object);
    }
    HBRUSH Brush(COLORREF colour) { return Keep(CreateSolidBrush(colour)); }
    HPEN Pen(COLORREF colour) { return Keep(CreatePen(PS_SOLID, 1, colour)); }

  private:
    // Records the handle and hands it back in its own type, so that a call can stand directly
    // inside SelectObject while ownership stays here.
    template <typename T>
    T Keep(T object) {
        made_.push_back(object);
        return object;
    }
    std::vector<HGDIOBJ> made_;
};

// A negative amount shrinks the rectangle: by -1, a span of 0 to 10 becomes 1 to 9.
void InflateRectBy(RECT& r, int by) {
    r.left -= by, r.top -= by, r.right += by, r.bottom += by;
}

void OffsetBy(RECT& r, int dx, int dy) {
    r.left += dx, r.right += dx, r.top += dy, r.bottom += dy;
}

// The brush belongs to the system and must not be deleted, which is why it does not go through
// Objects. The rectangle comes by value, so callers can pass a braced list and keep their own
// unchanged.
void Fill(HDC dc, RECT r, int sysColour) {
    FillRect(dc, &r, GetSysColorBrush(sysColour));
}

void Frame(HDC dc, RECT r, int sysColour) {
    FrameRect(dc, &r, GetSysColorBrush(sysColour));
}

// The colour is picked in order: grey for a disabled control, then the control's own colour unless
// that is CLR_INVALID, then the system colour. The text colour and the transparent mode stay set
// in the context afterwards. The rectangle is a copy, so callers that need a measured size call
// DrawTextW with DT_CALCRECT themselves.
void Text(HDC dc, const std::u16string& text, RECT r, UINT format, bool enabled,
          int colour = COLOR_BTNTEXT, COLORREF own = CLR_INVALID) {
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, !enabled             ? GetSysColor(COLOR_GRAYTEXT)
                     : own != CLR_INVALID ? own
                                          : GetSysColor(colour));
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
}

// Measures the font selected in the context at the time of the call, so the control's font must be
// selected first. 13 stands in when the metrics cannot be read.
LONG LineHeight(HDC dc) {
    TEXTMETRICW m{};
    return GetTextMetricsW(dc, &m) ? m.tmHeight : 13;
}

enum class Arrow { Up, Down, Left, Right };

// Draws a filled triangle around the middle of the rectangle, sized by a quarter of the shorter
// side but at least 2. In a 16 by 16 box at the origin, s is 4, and the Up arrow has its base from
// (4,10) to (12,10) and its tip at (8,5).
void DrawArrow(HDC dc, RECT r, Arrow arrow, bool enabled) {
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    const int s = std::max(2, std::min(r.right - r.left, r.bottom - r.top) / 4);
    POINT p[3];
    switch (arrow) {
        case Arrow::Up:
            p[0] = {cx - s, cy + s / 2}, p[1] = {cx + s, cy + s / 2}, p[2] = {cx, cy - s / 2 - 1};
            break;
        case Arrow::Down:
            p[0] = {cx - s, cy - s / 2}, p[1] = {cx + s, cy - s / 2}, p[2] = {cx, cy + s / 2 + 1};
            break;
        case Arrow::Left:
            p[0] = {cx + s / 2, cy - s}, p[1] = {cx + s / 2, cy + s}, p[2] = {cx - s / 2 - 1, cy};
            break;
        case Arrow::Right:
            p[0] = {cx - s / 2, cy - s}, p[1] = {cx - s / 2, cy + s}, p[2] = {cx + s / 2 + 1, cy};
            break;
    }
    Objects objects;
    const COLORREF colour = GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    HGDIOBJ oldPen = SelectObject(dc, objects.Pen(colour));
    HGDIOBJ oldBrush = SelectObject(dc, objects.Brush(colour));
    Polygon(dc, p, 3);
    // The old pen and brush go back before the function ends, because Objects then deletes the
    // ones made here.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
}

// The edge is drawn inside the filled face. Without BF_ADJUST the rectangle keeps its size, and it
// is a copy in any case, so callers place labels and arrows by the full outline.
void Button(HDC dc, RECT r, bool pressed) {
    Fill(dc, r, COLOR_BTNFACE);
    DrawEdge(dc, &r, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
}

void ArrowButton(HDC dc, RECT r, Arrow arrow, bool enabled) {
    Button(dc, r, false);
    DrawArrow(dc, r, arrow, enabled);
}

void PaintPushButton(HDC dc, const ControlPicture& c) {
    RECT r = c.rect;
    // The default button's extra frame takes the outermost pixel, and the button proper moves in
    // by one so that its edge is not drawn over that frame.
    if (c.defaultButton) {
        Frame(dc, r, COLOR_WINDOWFRAME);
        InflateRectBy(r, -1);
    }
    Button(dc, r, c.pressed);
    RECT inside = r;
    // The label moves one pixel right and down with the sunken edge. The focus rectangle below is
    // taken from r and stays where it is.
    if (c.pressed) OffsetBy(inside, 1, 1);
    // DT_NOPREFIX is absent here, so an ampersand in the caption underlines the next character
    // instead of being shown.
    Text(dc, c.text, inside, DT_CENTER | DT_VCENTER | DT_SINGLELINE, c.enabled, COLOR_BTNTEXT,
         c.textColour);
    if (c.focused) {
        RECT focus = r;
        InflateRectBy(focus, -3);
        DrawFocusRect(dc, &focus);
    }
}

// A box of the check-mark size, centred on the text's first line.
RECT MarkBox(HDC dc, const ControlPicture& c) {
    // The box is 13 pixels at 96 dots per inch and scales with the context: at 120 it is 13 * 120
    // / 96 = 16.
    const int size = 13 * GetDeviceCaps(dc, LOGPIXELSX) / 96;
    // The line height is capped at the control's own height, so that a control lower than its font
    // does not push the box out of the middle.
    const int lines = std::min<LONG>(LineHeight(dc), c.rect.bottom - c.rect.top);
    // The second term centres the line in the control and the first centres the box in that line.
    // With a control 20 high, a line of 16 and a box of 13, the box starts 1 + 2 = 3 pixels below
    // the control's top.
    const int top = c.rect.top + (lines - size) / 2 + (c.rect.bottom - c.rect.top - lines) / 2;
    return {c.rect.left, top, c.rect.left + size, top + size};
}

// A control whose parent chose a brush for it is filled with that brush first.
void Background(HDC dc, const ControlPicture& c) {
    // Without a brush nothing is filled, and what the context already shows stays behind the
    // control.
    if (c.background) FillRect(dc, &c.rect, c.background);
}

void PaintCheckBox(HDC dc, const ControlPicture& c) {
    Background(dc, c);
    RECT box = MarkBox(dc, c);
    // A check value of 2 is the third state: it takes the button-face box and the grey tick, as a
    // disabled control does, while the label keeps its normal colour.
    Fill(dc, box, c.enabled && c.check != 2 ? COLOR_WINDOW : COLOR_BTNFACE);
    DrawEdge(dc, &box, EDGE_SUNKEN, BF_RECT);
    if (c.check) {
        // A tick of three-pixel strokes: down to the lower third, then up to the top right.
        Objects objects;
        const COLORREF ink =
            GetSysColor(c.enabled && c.check == 1 ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
        HGDIOBJ old = SelectObject(dc, objects.Pen(ink));
        // For a 13-pixel box w is 7, and relative to the box each stroke runs from (3,5) down to
        // (5,7) and then up to (10,2). The second LineTo goes on from where the first ended, and t
        // repeats the whole stroke one pixel lower to give it thickness.
        const int x = box.left + 3, y = box.top + 5, w = box.right - box.left - 6;
        for (int t = 0; t < 3; ++t) {
            MoveToEx(dc, x, y + t, nullptr);
            LineTo(dc, x + w / 3, y + w / 3 + t);
            LineTo(dc, x + w, y - (w - w / 3) + w / 3 + t);
        }
        SelectObject(dc, old);
    }
    RECT text{box.right + 4, c.rect.top, c.rect.right, c.rect.bottom};
    Text(dc, c.text, text, DT_LEFT | DT_VCENTER | DT_SINGLELINE, c.enabled, COLOR_BTNTEXT,
         c.textColour);
    if (c.focused) {
        // DT_CALCRECT shrinks the rectangle to the text but leaves it at the control's top, while
        // the label itself is centred vertically. The shift makes up for that: text 16 high in a
        // control 20 high moves down by 2.
        RECT focus = text;
        DrawTextW(dc, c.text.c_str(), -1, &focus, DT_CALCRECT | DT_SINGLELINE);
        const int shift = (c.rect.bottom - c.rect.top - (focus.bottom - focus.top)) / 2;
        OffsetBy(focus, 0, shift);
        InflateRectBy(focus, 1);
        DrawFocusRect(dc, &focus);
    }
}

void PaintRadioButton(HDC dc, const ControlPicture& c) {
    Background(dc, c);
    const RECT box = MarkBox(dc, c);
    Objects objects;
    // The first two selections return the context's original pen and brush. The ones made later
    // for the dot ignore their return value, so these two variables stay the right ones to restore
    // at the end.
    HGDIOBJ oldPen = SelectObject(dc, objects.Pen(GetSysColor(COLOR_BTNSHADOW)));
    // This is a system brush, so it is selected directly and not handed to Objects for deletion.
    HGDIOBJ oldBrush = SelectObject(dc, GetSysColorBrush(c.enabled ? COLOR_WINDOW : COLOR_BTNFACE));
    Ellipse(dc, box.left, box.top, box.right, box.bottom);
    if (c.check) {
        const COLORREF ink = GetSysColor(c.enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
        SelectObject(dc, objects.Pen(ink));
        SelectObject(dc, objects.Brush(ink));
        // A third of the box is left free on each side: for a 13-pixel box the inset is 4 and the
        // dot covers 4 to 9, five pixels across.
        const int inset = (box.right - box.left) / 3;
        Ellipse(dc, box.left + inset, box.top + inset, box.right - inset, box.bottom - inset);
    }
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    ControlPicture text = c;
    text.check = 0;
    RECT label{box.right + 4, c.rect.top, c.rect.right, c.rect.bottom};
    Text(dc, c.text, label, DT_LEFT | DT_VCENTER | DT_SINGLELINE, c.enabled, COLOR_BTNTEXT,
         c.textColour);
}

void PaintGroupBox(HDC dc, const ControlPicture& c) {
    const LONG line = LineHeight(dc);
    // The frame starts half a line down, so that its top edge runs through the middle of the
    // caption: with a line of 16 it begins 8 pixels below the control's top.
    RECT frame{c.rect.left, c.rect.top + line / 2, c.rect.right, c.rect.bottom};
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
    if (c.text.empty()) return;
    RECT label{c.rect.left + 8, c.rect.top, c.rect.right - 8, c.rect.top + line};
    // The measuring call cuts the label down to the caption's real width, so that only the part of
    // the frame behind the words is erased below.
    DrawTextW(dc, c.text.c_str(), -1, &label, DT_CALCRECT | DT_SINGLELINE);
    // The erased patch reaches two pixels past the caption on both sides, which leaves a gap
    // between the words and the frame. The left side is moved back before drawing, so the text
    // still starts 8 pixels in.
    label.left -= 2, label.right += 2;
    if (c.background)
        FillRect(dc, &label, c.background);
    else
        Fill(dc, label, COLOR_BTNFACE);
    label.left += 2;
    Text(dc, c.text, label, DT_LEFT | DT_SINGLELINE, c.enabled, COLOR_BTNTEXT, c.textColour);
}

void PaintEdit(HDC dc, const ControlPicture& c) {
    RECT r = c.rect;
    if (c.background)
        FillRect(dc, &r, c.background);
    else
        Fill(dc, r, c.enabled && !c.readOnly ? COLOR_WINDOW : COLOR_BTNFACE);
    // BF_ADJUST shrinks r to the area inside the edge, and the text rectangle is derived from that
    // smaller area.
    DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    RECT text{r.left + 2, r.top + 1, r.right - 2, r.bottom - 1};
    // A single line is centred only in a field lower than two lines. With a line of 16, a field of
    // 20 centres its text and one of 40 shows it at the top.
    if (!c.multiLine) {
        Text(dc, c.text, text,
             DT_LEFT | DT_SINGLELINE | DT_NOPREFIX |
                 (r.bottom - r.top < 2 * LineHeight(dc) ? DT_VCENTER : 0),
             c.enabled, COLOR_WINDOWTEXT, c.textColour);
        return;
    }
    // A multi-line edit's hard line break is a CR LF pair; a lone CR or LF is a character of
    // its line, drawn as the font draws it.
    const LONG height = LineHeight(dc);
    // Each pass draws the text up to the next pair and continues two characters after it. For
    // "a\r\nb" the first pass finds the pair at 1, draws "a" and sets from to 3; the second finds
    // none, draws "b" and stops. A pair at the very end leaves from equal to the size, which
    // substr accepts and answers with an empty line.
    size_t from = 0;
    for (LONG top = text.top; top < text.bottom; top += height) {
        const size_t end = c.text.find(u"\r\n", from);
        const size_t length = end == std::u16string::npos ? std::u16string::npos : end - from;
        // The last line's rectangle ends at the bottom of the text area, so a line that fits only
        // in part is cut there by DrawTextW and does not run over the edge.
        RECT line{text.left, top, text.right, std::min(top + height, text.bottom)};
        Text(dc, c.text.substr(from, length), line, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX,
             c.enabled, COLOR_WINDOWTEXT, c.textColour);
        if (end == std::u16string::npos) break;
        from = end + 2;
    }
}

// The rectangle is passed apart from the control because the list box lends its own description
// and strip to this function.
void PaintScrollBar(HDC dc, const ControlPicture& c, RECT r) {
    const bool vertical = c.vertical;
    const int length = vertical ? r.bottom - r.top : r.right - r.left;
    const int thickness = vertical ? r.right - r.left : r.bottom - r.top;
    // The arrow buttons are square until the bar is too short for both. A bar 20 long and 17 thick
    // gets two of 10 each and no track between them.
    const int arrow = std::min(thickness, length / 2);
    Fill(dc, r, COLOR_SCROLLBAR);
    RECT first = r, second = r;
    if (vertical)
        first.bottom = r.top + arrow, second.top = r.bottom - arrow;
    else
        first.right = r.left + arrow, second.left = r.right - arrow;
    ArrowButton(dc, first, vertical ? Arrow::Up : Arrow::Left, c.enabled);
    ArrowButton(dc, second, vertical ? Arrow::Down : Arrow::Right, c.enabled);
    const int track = length - 2 * arrow;
    // Both ends of the range count, so 0 to 99 gives 100 positions.
    const int range = c.maximum - c.minimum + 1;
    // The bar stays without a thumb when it is disabled, when the track is 8 pixels or less, when
    // the page exceeds the range, or when the range holds at most one position. The track test
    // also guarantees that the limits of the clamp below are in order.
    if (!c.enabled || track <= 8 || range <= std::max(c.page, 1) - 1 || c.maximum <= c.minimum)
        return;
    // The thumb takes the page's share of the track; without a page it is as long as the bar is
    // thick.
    int thumb = c.page > 0 ? track * c.page / range : thickness;
    thumb = std::clamp(thumb, 8, track);
    // The last reachable position lies one page before the end of the range, so the thumb touches
    // the far arrow there. The outer max keeps the divisor at 1 or more when the page covers the
    // whole range.
    const int span = std::max(1, range - std::max(c.page, 1));
    // For a bar 200 long and 17 thick, range 0 to 99, page 10 and position 45, the track is 166,
    // the thumb 16 and the span 90, so the thumb starts at 17 + 150 * 45 / 90 = 92. Positions
    // outside the range are held at the ends.
    const int at = arrow + (track - thumb) * std::clamp(c.position - c.minimum, 0, span) / span;
    RECT box = r;
    if (vertical)
        box.top = r.top + at, box.bottom = box.top + thumb;
    else
        box.left = r.left + at, box.right = box.left + thumb;
    Button(dc, box, false);
}

void PaintListBox(HDC dc, const ControlPicture& c) {
    RECT r = c.rect;
    if (c.background)
        FillRect(dc, &r, c.background);
    else
        Fill(dc, r, c.enabled ? COLOR_WINDOW : COLOR_BTNFACE);
    DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    const LONG line = LineHeight(dc);
    // Counts the whole rows that fit, and at least one, so that the bar's page below is never
    // zero.
    const int visible = std::max<LONG>(1, (r.bottom - r.top) / line);
    // The bar appears only when there are more items than whole rows. With 10 items and 4 rows it
    // gets 0 to 9 and a page of 4, so a top item of 6 puts the thumb at the end.
    if (static_cast<int>(c.items.size()) > visible) {
        ControlPicture bar;
        bar.vertical = true;
        bar.enabled = c.enabled;
        bar.minimum = 0;
        bar.maximum = static_cast<int>(c.items.size()) - 1;
        bar.page = visible;
        bar.position = c.top;
        RECT area{r.right - GetSystemMetrics(SM_CXVSCROLL), r.top, r.right, r.bottom};
        PaintScrollBar(dc, bar, area);
        // Narrowing the area here keeps the rows, their highlight and the clip region clear of the
        // bar already drawn.
        r.right = area.left;
    }
    // The clip is needed because the loop draws one row beyond the whole ones, to show the part of
    // a row left at the bottom. The matching RestoreDC removes the clip again.
    SaveDC(dc);
    IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
    for (int i = c.top, row = 0; i < static_cast<int>(c.items.size()) && row < visible + 1;
         ++i, ++row) {
        RECT item{r.left, r.top + row * line, r.right, r.top + (row + 1) * line};
        const bool selected = i == c.selected;
        if (selected) Fill(dc, item, c.enabled ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
        RECT text = item;
        text.left += 2;
        const std::u16string& entry = c.items[static_cast<size_t>(i)];
        // Entries with tab stops go through TabbedTextOutW, which takes the array of stops. It
        // bypasses Text, so the background mode and the same order of colours are set by hand,
        // with the highlight colour ahead of the control's own.
        if (c.tabbed) {
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, !c.enabled                    ? GetSysColor(COLOR_GRAYTEXT)
                             : selected                    ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                             : c.textColour != CLR_INVALID ? c.textColour
                                                           : GetSysColor(COLOR_WINDOWTEXT));
            TabbedTextOutW(dc, text.left, text.top, entry.c_str(), static_cast<int>(entry.size()),
                           static_cast<int>(c.tabStops.size()), c.tabStops.data(), text.left);
        } else {
            // A selected row passes CLR_INVALID as its own colour, since otherwise the control's
            // colour would win over the highlight text colour and could be hard to read on the
            // highlight.
            Text(dc, entry, text, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER, c.enabled,
                 selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT,
                 selected ? CLR_INVALID : c.textColour);
        }
        if (selected && c.focused) DrawFocusRect(dc, &item);
    }
    RestoreDC(dc, -1);
}

// The field of a combo box is a line of text high; the template's height includes its list.
void PaintComboBox(HDC dc, const ControlPicture& c) {
    // Only the closed field is drawn, at most a line plus 8 pixels: a line of 16 gives 24, however
    // tall the control's rectangle is.
    const LONG height = std::min<LONG>(c.rect.bottom - c.rect.top, LineHeight(dc) + 8);
    RECT r{c.rect.left, c.rect.top, c.rect.right, c.rect.top + height};
    Fill(dc, r, c.enabled ? COLOR_WINDOW : COLOR_BTNFACE);
    DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    RECT button{r.right - GetSystemMetrics(SM_CXVSCROLL), r.top, r.right, r.bottom};
    ArrowButton(dc, button, Arrow::Down, c.enabled);
    // The control's own text comes first. The selected item is shown only when that text is empty
    // and the index lies within the items; a selection of -1 then leaves the field blank.
    const std::u16string& shown =
        c.selected >= 0 && c.selected < static_cast<int>(c.items.size()) && c.text.empty()
            ? c.items[static_cast<size_t>(c.selected)]
            : c.text;
    RECT text{r.left + 3, r.top, button.left - 2, r.bottom};
    if (c.focused) {
        RECT field{r.left + 1, r.top + 1, button.left - 1, r.bottom - 1};
        Fill(dc, field, COLOR_HIGHLIGHT);
    }
    Text(dc, shown, text, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS,
         c.enabled, c.focused ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
}

void PaintTrackbar(HDC dc, const ControlPicture& c) {
    const RECT& r = c.rect;
    const bool vertical = c.vertical;
    const int length = vertical ? r.bottom - r.top : r.right - r.left;
    const int thumbLong = 11,
              thumbShort = std::min<int>(21, vertical ? r.right - r.left : r.bottom - r.top);
    // Half the thumb plus two pixels, 7 in all, is kept free at both ends, so that the thumb stays
    // inside the control at the lowest and highest position.
    const int margin = thumbLong / 2 + 2;
    // A range of at least 1 keeps the divisions below valid when minimum and maximum are equal.
    const int range = std::max(1, c.maximum - c.minimum);
    // This is the thumb's centre along the bar. With a length of 114, a range of 0 to 10 and
    // position 5 it is 7 + 100 * 5 / 10 = 57, and the thumb covers 52 to 63. A vertical bar counts
    // from the top down.
    const int at =
        margin + (length - 2 * margin) * std::clamp(c.position - c.minimum, 0, range) / range;
    RECT channel, thumb;
    if (!vertical) {
        const int y = r.top + thumbShort / 2;
        channel = {r.left + margin - 2, y - 2, r.right - margin + 2, y + 2};
        thumb = {r.left + at - thumbLong / 2, r.top, r.left + at - thumbLong / 2 + thumbLong,
                 r.top + thumbShort};
    } else {
        const int x = r.left + thumbShort / 2;
        channel = {x - 2, r.top + margin - 2, x + 2, r.bottom - margin + 2};
        thumb = {r.left, r.top + at - thumbLong / 2, r.left + thumbShort,
                 r.top + at - thumbLong / 2 + thumbLong};
    }
    Fill(dc, channel, COLOR_WINDOW);
    DrawEdge(dc, &channel, EDGE_SUNKEN, BF_RECT);
    // Tick marks at both ends and at every step when the steps are far enough apart.
    const int steps = range;
    const int spacing = (length - 2 * margin) / std::max(1, steps);
    Objects objects;
    HGDIOBJ old = SelectObject(dc, objects.Pen(GetSysColor(COLOR_BTNTEXT)));
    for (int i = 0; i <= steps; ++i) {
        // Marks closer than 3 pixels would run together, so only the first and last are kept: 100
        // pixels for 50 steps gives a spacing of 2, for 10 steps a spacing of 10 and all eleven
        // marks.
        if (spacing < 3 && i != 0 && i != steps) continue;
        // The same formula as for the thumb's centre, so that mark i lines up with the thumb at
        // minimum + i, rounding included.
        const int offset = margin + (length - 2 * margin) * i / range;
        // The marks lie beyond the thumb's short side and are left out when the control has no
        // more than 3 pixels to spare there.
        if (!vertical && r.bottom - r.top > thumbShort + 3) {
            MoveToEx(dc, r.left + offset, r.top + thumbShort + 1, nullptr);
            LineTo(dc, r.left + offset, r.top + thumbShort + 4);
        } else if (vertical && r.right - r.left > thumbShort + 3) {
            MoveToEx(dc, r.left + thumbShort + 1, r.top + offset, nullptr);
            LineTo(dc, r.left + thumbShort + 4, r.top + offset);
        }
    }
    SelectObject(dc, old);
    // The thumb comes after the channel and the marks because it has to cover the channel where it
    // stands.
    Button(dc, thumb, false);
    if (c.focused) {
        RECT focus = r;
        DrawFocusRect(dc, &focus);
    }
}

void PaintUpDown(HDC dc, const ControlPicture& c) {
    const RECT& r = c.rect;
    // The shape can overrule the style: a control at least as tall as it is wide gets its arrows
    // one above the other even when it is not marked vertical.
    if (c.vertical || r.bottom - r.top >= r.right - r.left) {
        // The second button takes the odd pixel: a height of 21 is split into 10 and 11.
        const int middle = (r.top + r.bottom) / 2;
        ArrowButton(dc, {r.left, r.top, r.right, middle}, Arrow::Up, c.enabled);
        ArrowButton(dc, {r.left, middle, r.right, r.bottom}, Arrow::Down, c.enabled);
    } else {
        const int middle = (r.left + r.right) / 2;
        ArrowButton(dc, {r.left, r.top, middle, r.bottom}, Arrow::Left, c.enabled);
        ArrowButton(dc, {middle, r.top, r.right, r.bottom}, Arrow::Right, c.enabled);
    }
}

// Where a picture of the given size starts: the control's top left, or with SS_CENTERIMAGE its
// middle.
POINT PictureAt(const ControlPicture& c, LONG width, LONG height) {
    const RECT& r = c.rect;
    if (!c.centerImage) return {r.left, r.top};
    // A picture larger than the control gets a negative offset and hangs over both sides equally:
    // 32 pixels in a width of 20 start 6 to the left. Clipping is left to the caller.
    return {r.left + (r.right - r.left - width) / 2, r.top + (r.bottom - r.top - height) / 2};
}

void PaintPicture(HDC dc, const ControlPicture& c) {
    const RECT& r = c.rect;
    // An icon takes precedence over a bitmap. If its size cannot be found, zero is used, and with
    // centring its top-left corner then lands in the middle of the control.
    if (c.icon) {
        IconData facts;
        const bool known = GetIconData(c.icon, &facts);
        const POINT at = PictureAt(c, known ? facts.width : 0, known ? facts.height : 0);
        // With zero width and height and no DI_DEFAULTSIZE, the icon is drawn at its own size.
        DrawIconEx(dc, at.x, at.y, c.icon, 0, 0, 0, nullptr, DI_NORMAL);
        return;
    }
    if (c.bitmap) {
        BITMAP facts{};
        // Leaving here is possible without cleanup because the memory context is made only after
        // the bitmap's size is known.
        if (!GetObjectW(c.bitmap, sizeof facts, &facts)) return;
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(memory, c.bitmap);
        if (c.centerImage) {
            // The room around a centred bitmap takes the colour of its top-left pixel.
            HBRUSH corner = CreateSolidBrush(GetPixel(memory, 0, 0));
            FillRect(dc, &r, corner);
            DeleteObject(corner);
        }
        const POINT at = PictureAt(c, facts.bmWidth, facts.bmHeight);
        const RECT kept = c.rect;
        // The copy uses the bitmap's full size, and the clip keeps whatever exceeds the control
        // from covering its neighbours.
        SaveDC(dc);
        IntersectClipRect(dc, kept.left, kept.top, kept.right, kept.bottom);
        BitBlt(dc, at.x, at.y, facts.bmWidth, facts.bmHeight, memory, 0, 0, SRCCOPY);
        RestoreDC(dc, -1);
        // The bitmap belongs to the caller, so it is taken out of the memory context before that
        // context is deleted.
        SelectObject(memory, old);
        DeleteDC(memory);
    }
    // A picture static without a picture shows only its background.
}

// Tabs sit in a row across the top, the selected one raised two pixels and open onto the body.
void PaintTabs(HDC dc, const ControlPicture& c) {
    const RECT& r = c.rect;
    const LONG tabHeight = LineHeight(dc) + 6;
    RECT body{r.left, r.top + tabHeight, r.right, r.bottom};
    Fill(dc, body, COLOR_BTNFACE);
    DrawEdge(dc, &body, EDGE_RAISED, BF_RECT);
    // Places first, then the other tabs, then the selected one over its neighbours' edges.
    std::vector<RECT> places;
    // The two pixels at the left leave room for the selected tab, which grows by two on each side,
    // to stay within the control when it is the first.
    int x = r.left + 2;
    for (const std::u16string& caption : c.items) {
        RECT extent{0, 0, 0, 0};
        DrawTextW(dc, caption.c_str(), -1, &extent, DT_CALCRECT | DT_SINGLELINE);
        // A tab is as wide as its measured caption plus 12 pixels, and the next one starts where
        // it ends.
        const int width = extent.right + 12;
        places.push_back({x, r.top + 2, x + width, r.top + tabHeight});
        x += width;
    }
    RECT selected{};
    // Draws one tab from its stored place. For the selected one it also enlarges the rectangle and
    // records it in selected, which the joining step at the end relies on.
    const auto paintTab = [&](size_t i) {
        RECT tab = places[i];
        const bool current = static_cast<int>(i) == c.selected;
        if (current) tab.left -= 2, tab.right += 2, tab.top -= 2, tab.bottom += 1, selected = tab;
        Fill(dc, tab, COLOR_BTNFACE);
        // The bottom edge is left out so that a tab does not close itself off from the body below.
        DrawEdge(dc, &tab, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT);
        Text(dc, c.items[i], tab, DT_CENTER | DT_VCENTER | DT_SINGLELINE, c.enabled);
        if (current && c.focused) {
            RECT focus = tab;
            InflateRectBy(focus, -3);
            DrawFocusRect(dc, &focus);
        }
    };
    for (size_t i = 0; i < places.size(); ++i)
        if (static_cast<int>(i) != c.selected) paintTab(i);
    // A selection outside the tabs, such as -1, paints no raised tab. The selected rectangle then
    // stays empty and the join below is skipped.
    if (c.selected >= 0 && c.selected < static_cast<int>(places.size()))
        paintTab(static_cast<size_t>(c.selected));
    if (selected.right > selected.left) {
        // The strip covers the line where the selected tab meets the body, painting over part of
        // the body's top edge. It stays one pixel inside the tab's sides so that their edges
        // remain.
        RECT join{selected.left + 1, r.top + tabHeight - 1, selected.right - 1,
                  r.top + tabHeight + 1};
        Fill(dc, join, COLOR_BTNFACE);
    }
}

// A tree's rows, each indented by its depth, an expand box before a parent, the selected one
// highlighted.
void PaintTree(HDC dc, const ControlPicture& c) {
    RECT r = c.rect;
    if (c.background)
        FillRect(dc, &r, c.background);
    else
        Fill(dc, r, COLOR_WINDOW);
    if (c.border) DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    SaveDC(dc);
    IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
    const LONG line = LineHeight(dc) + 2;
    // The indent is 19 pixels at 96 dots per inch and scales with the context: 23 at 120.
    const int indent = 19 * GetDeviceCaps(dc, LOGPIXELSX) / 96;
    int y = r.top;
    for (const TreeRow& row : c.rows) {
        // Rows come in display order from the top, so the first one below the area ends the work.
        // One that fits only in part is still drawn and is cut by the clip.
        if (y >= r.bottom) break;
        const int x = r.left + 2 + row.depth * indent;
        if (row.parent) {
            // The odd size gives the box a middle pixel at cx and cy. LineTo leaves out its end
            // point, so the strokes cover cx - 2 to cx + 2 and sit exactly in the centre.
            const int size = 9, cx = x + indent / 2, cy = y + line / 2;
            RECT box{cx - size / 2, cy - size / 2, cx - size / 2 + size, cy - size / 2 + size};
            Fill(dc, box, COLOR_WINDOW);
            Frame(dc, box, COLOR_BTNSHADOW);
            Objects objects;
            HGDIOBJ old = SelectObject(dc, objects.Pen(GetSysColor(COLOR_WINDOWTEXT)));
            MoveToEx(dc, box.left + 2, cy, nullptr);
            LineTo(dc, box.right - 2, cy);
            // The upright stroke turns the minus into a plus, so a collapsed parent shows plus and
            // an expanded one minus.
            if (!row.expanded) {
                MoveToEx(dc, cx, box.top + 2, nullptr);
                LineTo(dc, cx, box.bottom - 2);
            }
            SelectObject(dc, old);
        }
        // The text starts one indent after x whether or not the row has a box, so that rows of the
        // same depth line up.
        RECT text{x + indent, y, r.right, y + line};
        DrawTextW(dc, row.text.c_str(), -1, &text, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        // The measured width grows by 4 and the text then starts 2 further in, so the highlight
        // extends two pixels past the words on both sides. The bottom is set back to the full row
        // because measuring had reduced it to the text's height.
        text.right += 4;
        text.bottom = y + line;
        if (row.selected) Fill(dc, text, c.enabled ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
        text.left += 2;
        Text(dc, row.text, text, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER, c.enabled,
             row.selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT,
             row.selected ? CLR_INVALID : c.textColour);
        y += line;
    }
    RestoreDC(dc, -1);
}

// A progress bar: a sunken well filled from its start by the position's share of the range.
void PaintProgress(HDC dc, const ControlPicture& c) {
    RECT r = c.rect;
    Fill(dc, r, COLOR_BTNFACE);
    DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    // Unlike the scroll bar's, this range is the plain difference, so that the maximum fills the
    // well completely.
    const int range = c.maximum - c.minimum;
    if (range <= 0) return;
    const int done = std::clamp(c.position - c.minimum, 0, range);
    RECT filled = r;
    // A vertical bar grows from the bottom up. The product is taken in 64 bits because a length
    // times a large range can exceed 32: 500 pixels times 10,000,000 is 5,000,000,000. With 0 to
    // 100, position 25 fills 50 of 200 pixels.
    if (c.vertical)
        filled.top = r.bottom - static_cast<LONG>(int64_t{r.bottom - r.top} * done / range);
    else
        filled.right = r.left + static_cast<LONG>(int64_t{r.right - r.left} * done / range);
    Fill(dc, filled, COLOR_HIGHLIGHT);
}

// A tip's margins around its text (as the tooltip control sizes its window): a one-pixel frame
// and room inside it.
constexpr int kTipMarginX = 5, kTipMarginY = 3;

// Styles of the standard classes that change what is drawn.
constexpr DWORD kButtonType = 0x0F;
constexpr DWORD kButtonPush = 0x00, kButtonDefault = 0x01, kButtonCheck = 0x02,
                kButtonAutoCheck = 0x03, kButtonRadio = 0x04, kButton3State = 0x05,
                kButtonAuto3State = 0x06, kButtonGroup = 0x07, kButtonAutoRadio = 0x09;
constexpr DWORD kStaticType = 0x1F;
constexpr DWORD kStaticCenter = 0x01, kStaticRight = 0x02, kStaticIcon = 0x03,
                kStaticFirstFrame = 0x04, kStaticLastFrame = 0x09, kStaticSimple = 0x0B,
                kStaticNoWrap = 0x0C, kStaticBitmap = 0x0E, kStaticFirstEtched = 0x10,
                kStaticLastEtched = 0x12;
constexpr DWORD kStaticCenterImage = 0x0200;
constexpr DWORD kEditReadOnly = 0x0800;
// The low style bits mean different things in different classes: 0x0004 is a multi-line edit here
// and a vertical progress bar below. They may be tested only after the class is known.
constexpr DWORD kEditMultiLine = 0x0004;
constexpr DWORD kListTabStops = 0x0080;
constexpr DWORD kScrollVertical = 0x0001;
constexpr DWORD kTrackVertical = 0x0002;
constexpr DWORD kUpDownHorizontal = 0x0040;
constexpr DWORD kDisabled = 0x08000000;
constexpr DWORD kBorder = 0x00800000;
constexpr DWORD kProgressVertical = 0x0004;

struct ClassKind {
    const char16_t* name;
    ControlKind kind;
};
// Gives the starting kind for a class name. For Button and Static it is provisional, since
// DescribeControl may change it according to the style's type bits.
constexpr ClassKind kClasses[] = {
    {u"Button", ControlKind::PushButton},
    {u"Static", ControlKind::Text},
    {u"Edit", ControlKind::Edit},
    {u"ListBox", ControlKind::ListBox},
    {u"ComboBox", ControlKind::ComboBox},
    {u"ScrollBar", ControlKind::ScrollBar},
    {u"msctls_trackbar32", ControlKind::Trackbar},
    {u"msctls_updown32", ControlKind::UpDown},
    {u"SysTabControl32", ControlKind::Tabs},
    {u"SysTreeView32", ControlKind::Tree},
    {u"tooltips_class32", ControlKind::Tooltip},
    {u"msctls_progress32", ControlKind::Progress},
};

}  // namespace

// Turns a window class and style into the kind and flags that PaintControl uses. It returns false
// for an unknown class, an unsupported button or static type, or a null control.
bool DescribeControl(std::u16string_view className, DWORD style, ControlPicture* control) {
    const ClassKind* found = nullptr;
    for (const ClassKind& entry : kClasses)
        if (CompareNoCase(className, entry.name) == 0) found = &entry;
    if (!found || !control) return false;
    // The work is done on a copy that is written back only on success, so a false result leaves
    // the caller's control as it was. Fields not set here, such as text and rectangle, are carried
    // over.
    ControlPicture c = *control;
    c.kind = found->kind;
    c.enabled = !(style & kDisabled);
    switch (found->kind) {
        case ControlKind::PushButton:
            switch (style & kButtonType) {
                case kButtonPush:
                    break;
                case kButtonDefault:
                    c.defaultButton = true;
                    break;
                case kButtonCheck:
                case kButtonAutoCheck:
                case kButton3State:
                case kButtonAuto3State:
                    c.kind = ControlKind::CheckBox;
                    break;
                case kButtonRadio:
                case kButtonAutoRadio:
                    c.kind = ControlKind::RadioButton;
                    break;
                case kButtonGroup:
                    c.kind = ControlKind::GroupBox;
                    break;
                // Button types outside the list, such as 0x08, are refused instead of being drawn
                // as something else.
                default:
                    return false;
            }
            break;
        case ControlKind::Text: {
            const DWORD type = style & kStaticType;
            // Icons, bitmaps, frames (0x04 to 0x09) and etched lines (0x10 to 0x12) all become
            // pictures. This test comes first, so the branches below see only text types.
            if (type == kStaticIcon || type == kStaticBitmap ||
                (type >= kStaticFirstFrame && type <= kStaticLastFrame) ||
                (type >= kStaticFirstEtched && type <= kStaticLastEtched)) {
                c.kind = ControlKind::Picture;
                c.centerImage = (style & kStaticCenterImage) != 0;
            } else if (type == kStaticCenter) {
                c.align = DT_CENTER;
            } else if (type == kStaticRight) {
                c.align = DT_RIGHT;
            } else if (type != 0 && type != kStaticSimple && type != kStaticNoWrap) {
                return false;
            }
            break;
        }
        case ControlKind::Edit:
            c.readOnly = (style & kEditReadOnly) != 0;
            c.multiLine = (style & kEditMultiLine) != 0;
            break;
        case ControlKind::ListBox:
            c.tabbed = (style & kListTabStops) != 0;
            break;
        case ControlKind::Tree:
            c.border = (style & kBorder) != 0;
            break;
        case ControlKind::Progress:
            c.vertical = (style & kProgressVertical) != 0;
            break;
        case ControlKind::ScrollBar:
            c.vertical = (style & kScrollVertical) != 0;
            break;
        case ControlKind::Trackbar:
            c.vertical = (style & kTrackVertical) != 0;
            break;
        case ControlKind::UpDown:
            // The bit marks the horizontal form, so the test is inverted compared with the other
            // classes.
            c.vertical = !(style & kUpDownHorizontal);
            break;
        default:
            break;
    }
    *control = c;
    return true;
}

// Chooses the painter by kind alone, so the flags must already fit that kind. Painting can leave
// the text colour and background mode changed; callers that need them kept wrap the call in SaveDC
// and RestoreDC, as PaintDialog does.
void PaintControl(HDC dc, const ControlPicture& c) {
    switch (c.kind) {
        case ControlKind::GroupBox:
            PaintGroupBox(dc, c);
            break;
        case ControlKind::Text:
            Background(dc, c);
            Text(dc, c.text, c.rect, c.align | DT_WORDBREAK, c.enabled, COLOR_BTNTEXT,
                 c.textColour);
            break;
        case ControlKind::PushButton:
            PaintPushButton(dc, c);
            break;
        case ControlKind::CheckBox:
            PaintCheckBox(dc, c);
            break;
        case ControlKind::RadioButton:
            PaintRadioButton(dc, c);
            break;
        case ControlKind::Edit:
            PaintEdit(dc, c);
            break;
        case ControlKind::ListBox:
            PaintListBox(dc, c);
            break;
        case ControlKind::ComboBox:
            PaintComboBox(dc, c);
            break;
        case ControlKind::ScrollBar:
            PaintScrollBar(dc, c, c.rect);
            break;
        case ControlKind::Trackbar:
            PaintTrackbar(dc, c);
            break;
        case ControlKind::UpDown:
            PaintUpDown(dc, c);
            break;
        case ControlKind::Picture:
            PaintPicture(dc, c);
            break;
        case ControlKind::Tabs:
            PaintTabs(dc, c);
            break;
        case ControlKind::Tree:
            PaintTree(dc, c);
            break;
        case ControlKind::Progress:
            PaintProgress(dc, c);
            break;
        case ControlKind::Tooltip: {
            // The tip's text on the info colours, inside a one-pixel frame.
            Fill(dc, c.rect, COLOR_INFOBK);
            Frame(dc, c.rect, COLOR_INFOTEXT);
            RECT text{c.rect.left + kTipMarginX, c.rect.top + kTipMarginY,
                      c.rect.right - kTipMarginX, c.rect.bottom - kTipMarginY};
            Text(dc, c.text, text, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX, true, COLOR_INFOTEXT);
            break;
        }
    }
}

// Paints the whole dialog into a new context and returns it. The caller owns it and must release
// it with DeleteDC. The result is null for a width or height of zero or less, or when the context
// cannot be made.
HDC PaintDialog(const DialogPicture& dialog) {
    if (dialog.width <= 0 || dialog.height <= 0) return nullptr;
    const int frame = GetSystemMetrics(SM_CXDLGFRAME);
    const int caption = dialog.caption.empty() ? 0 : GetSystemMetrics(SM_CYCAPTION);
    // The dialog's size is its client area, and the frame and caption are added around it. For 300
    // by 200 with a frame of 3 and a caption of 19 the picture is 306 by 225.
    const int width = dialog.width + 2 * frame, height = dialog.height + 2 * frame + caption;
    HDC dc = CreateScreenDC(width, height);
    if (!dc) return nullptr;
    Fill(dc, {0, 0, width, height}, COLOR_BTNFACE);
    Frame(dc, {0, 0, width, height}, COLOR_WINDOWFRAME);
    HFONT font = CreateFontIndirectW(&dialog.font);
    // The dialog's font must be selected before the controls are painted, since LineHeight and the
    // text measurements use whatever font the context holds.
    HGDIOBJ oldFont = SelectObject(dc, font);
    if (caption) {
        RECT bar{1, 1, width - 1, frame + caption};
        Fill(dc, bar, COLOR_ACTIVECAPTION);
        bar.left += 6;
        Text(dc, dialog.caption, bar, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, true,
             COLOR_CAPTIONTEXT);
    }
    // Control rectangles are relative to the client area, so the origin moves past frame and
    // caption. The clip is set after that because it is given in the new coordinates, and it keeps
    // controls off the frame.
    SetViewportOrgEx(dc, frame, frame + caption, nullptr);
    IntersectClipRect(dc, 0, 0, dialog.width, dialog.height);
    for (const ControlPicture& control : dialog.controls) {
        // Saving and restoring around each control keeps its colours, modes and clipping from
        // reaching the next one.
        SaveDC(dc);
        PaintControl(dc, control);
        RestoreDC(dc, -1);
    }
    // The font is taken out of the context before it is deleted, as the context lives on in the
    // caller's hands.
    SelectObject(dc, oldFont);
    DeleteObject(font);
    return dc;
}

bool WriteDialogPng(const DialogPicture& dialog, const std::string& path) {
    HDC dc = PaintDialog(dialog);
    if (!dc) return false;
    Picture picture;
    // The file is written only if the picture could be read. Both outcomes go on to DeleteDC, so
    // the context is released after a failure too.
    const bool written = ReadPicture(dc, &picture) && WritePng(picture, path);
    DeleteDC(dc);
    return written;
}

}  // namespace plat

using namespace plat;

extern "C" {

BOOL WINAPI DrawFrameControl(HDC dc, RECT* rect, UINT type, UINT state) {
    if (!rect) return FALSE;
    ControlPicture c;
    // The description has no text, so the painters draw only the frame or mark. The rectangle is
    // copied, and the caller's is not altered.
    c.rect = *rect;
    c.enabled = !(state & DFCS_INACTIVE);
    switch (type) {
        case DFC_BUTTON: {
            // The low byte names the part to draw; the pushed, checked and inactive flags lie
            // above it and are tested on the full state.
            const UINT part = state & 0xFFu;
            if (part & DFCS_BUTTONPUSH) {
                c.kind = ControlKind::PushButton;
                c.pressed = (state & DFCS_PUSHED) != 0;
            } else if (part & DFCS_BUTTONRADIO) {
                c.kind = ControlKind::RadioButton;
                c.check = (state & DFCS_CHECKED) ? 1 : 0;
            } else {
                c.kind = ControlKind::CheckBox;
                // A checked three-state box becomes 2, which PaintCheckBox shows greyed; a checked
                // plain box becomes 1.
                c.check = (state & DFCS_CHECKED) ? ((part & DFCS_BUTTON3STATE) ? 2 : 1) : 0;
            }
            // The painters change the text colour and background mode, and the caller's context
            // must come back as it was.
            SaveDC(dc);
            PaintControl(dc, c);
            RestoreDC(dc, -1);
            return TRUE;
        }
        case DFC_SCROLL: {
            const UINT part = state & 0xFFu;
            // Values past the combo box arrow, and the unassigned 4, are refused, which also keeps
            // the index within the six entries below. The entry at index 4 only fills the gap.
            if (part > DFCS_SCROLLCOMBOBOX || part == 4) return FALSE;
            const Arrow arrows[] = {Arrow::Up,    Arrow::Down, Arrow::Left,
                                    Arrow::Right, Arrow::Down, Arrow::Down};
            Button(dc, *rect, (state & DFCS_PUSHED) != 0);
            // No SaveDC is needed in this branch, because DrawArrow puts the old pen and brush
            // back itself and no text is drawn.
            DrawArrow(dc, *rect, arrows[part], c.enabled);
            return TRUE;
        }
        default:
            return FALSE;
    }
}

}  // extern "C"
