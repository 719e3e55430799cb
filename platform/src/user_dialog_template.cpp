// Dialog templates: DLGTEMPLATEEX and DLGTEMPLATE with their items. Templates come from
// resource modules (outside input), so every read is checked against the template's size.
#include "user_dialog_template.h"

#include "library_modules.h"
#include "plat/heaps.h"

#include "plat/le_bytes.h"

namespace plat::user {
namespace {

// Reads a dialog template from front to back through Reader, whose reads advance only when all the
// bytes they need are there. The first short read clears ok_ for good and later reads give zeros
// or empty values, so ParseDialogTemplate can take field after field and test once at the end.
// ParseDialogTemplateAt first finds a size for a bare address, and DialogTemplateClasses reduces
// the parsed items to class names.
class Reader {
  public:
    Reader(const BYTE* bytes, size_t size) : bytes_(bytes), size_(size) {}
    bool ok() const { return ok_; }
    size_t at() const { return at_; }
    WORD Word() {
        if (!Need(2)) return 0;
        WORD v = le::Load16(bytes_ + at_);
        at_ += 2;
        return v;
    }
    DWORD Dword() {
        if (!Need(4)) return 0;
        DWORD v = le::Load32(bytes_ + at_);
        at_ += 4;
        return v;
    }
    short Short() { return static_cast<short>(Word()); }
    BYTE Byte() {
        if (!Need(1)) return 0;
        return bytes_[at_++];
    }
    // A missing terminator ends the loop too, since the failed Word clears ok_.
    std::u16string Text() {
        std::u16string out;
        for (;;) {
            WORD c = Word();
            if (!ok_ || c == 0) return out;
            out.push_back(static_cast<char16_t>(c));
        }
    }
    NameOrOrdinal Name() {
        NameOrOrdinal n;
        if (!Need(2)) return n;
        // 0xFFFF announces an ordinal in the next word. Any other word is left unread, as it is
        // already the text's first character or its terminator.
        if (le::Load16(bytes_ + at_) == 0xFFFF) {
            at_ += 2;
            n.ordinal = Word();
        } else {
            n.text = Text();
        }
        return n;
    }
    void Bytes(size_t count, std::vector<BYTE>* out) {
        if (!Need(count)) return;
        out->assign(bytes_ + at_, bytes_ + at_ + count);
        at_ += count;
    }
    // Counts from the template's start, not from the address: 18 becomes 20, and 20 stays. The
    // result may pass size_, which Need catches.
    void AlignDword() { at_ = (at_ + 3) & ~static_cast<size_t>(3); }

  private:
    bool Need(size_t n) {
        // at_ > size_ is tested first because the unsigned subtraction after it would wrap to a
        // huge value.
        if (!ok_ || at_ > size_ || size_ - at_ < n) ok_ = false;
        return ok_;
    }
    const BYTE* bytes_;
    size_t size_;
    size_t at_ = 0;
    bool ok_ = true;
};

constexpr DWORD kSetFont = 0x40;  // DS_SETFONT
constexpr WORD kExSignature = 0xFFFF;

}  // namespace

std::optional<DialogTemplate> ParseDialogTemplate(const BYTE* bytes, size_t size) {
    if (!bytes) return std::nullopt;
    Reader r(bytes, size);
    DialogTemplate t;
    WORD count = 0;
    // These two loads bypass Reader, hence the size test before them.
    if (size >= 4 && le::Load16(bytes) == 1 && le::Load16(bytes + 2) == kExSignature) {
        t.extended = true;
        r.Dword();
        t.helpId = r.Dword();
        t.exStyle = r.Dword();
        t.style = r.Dword();
    } else {
        t.style = r.Dword();
        t.exStyle = r.Dword();
    }
    count = r.Word();
    t.x = r.Short();
    t.y = r.Short();
    t.cx = r.Short();
    t.cy = r.Short();
    t.menu = r.Name();
    t.cls = r.Name();
    t.title = r.Text();
    // The font fields exist only with this bit; reading them without it would shift every item.
    if (t.style & kSetFont) {
        t.pointSize = r.Word();
        if (t.extended) {
            t.weight = r.Word();
            t.italic = r.Byte();
            r.Byte();  // character set
        }
        t.face = r.Text();
    }
    // Testing ok() stops a large count on a short template from adding thousands of empty items.
    for (WORD i = 0; i < count && r.ok(); ++i) {
        r.AlignDword();
        DialogItem item;
        if (t.extended) {
            item.helpId = r.Dword();
            item.exStyle = r.Dword();
            item.style = r.Dword();
        } else {
            item.style = r.Dword();
            item.exStyle = r.Dword();
        }
        item.x = r.Short();
        item.y = r.Short();
        item.cx = r.Short();
        item.cy = r.Short();
        item.id = t.extended ? r.Dword() : r.Word();
        item.cls = r.Name();
        item.title = r.Name();
        WORD extra = r.Word();
        // The classic form counts the size word itself in its creation data.
        size_t data = t.extended ? extra : extra >= 2 ? extra - 2u : 0;
        // An extra of 6 means 6 bytes in the extended form and 4 in the classic one, where 0 or 1
        // means none.
        if (data) r.Bytes(data, &item.creationData);
        t.items.push_back(std::move(item));
    }
    if (!r.ok()) return std::nullopt;
    return t;
}

std::optional<DialogTemplate> ParseDialogTemplateAt(HINSTANCE instance, const void* bytes) {
    // A page's copy of its resource comes in a heap block of the resource's size: its counts
    // must not lead the reader past that copy into whatever the heap holds beyond.
    size_t size = SIZE_MAX / 2;
    if (!bytes) return std::nullopt;
    // The fallback is set again because a failed lookup may have written to size. Half the range
    // also keeps the rounding in AlignDword from overflowing.
    if (!plat::HeapBlockSize(bytes, &size) && !plat::detail::ResourceRoom(instance, bytes, &size))
        size = SIZE_MAX / 2;
    return ParseDialogTemplate(static_cast<const BYTE*>(bytes), size);
}

std::u16string ControlClassName(const NameOrOrdinal& cls) {
    if (!cls.text.empty()) return cls.text;
    static constexpr const char16_t* kPredefined[] = {u"Button",  u"Edit",      u"Static",
                                                      u"ListBox", u"ScrollBar", u"ComboBox"};
    // Ordinal 0x82 gives index 2, "Static"; one outside the range gives an empty name.
    if (cls.ordinal >= 0x80 && cls.ordinal <= 0x85) return kPredefined[cls.ordinal - 0x80];
    return u"";
}

}  // namespace plat::user

namespace plat {

std::optional<std::vector<std::u16string>> DialogTemplateClasses(const void* bytes, size_t size) {
    auto parsed = user::ParseDialogTemplate(static_cast<const BYTE*>(bytes), size);
    if (!parsed) return std::nullopt;
    std::vector<std::u16string> classes;
    // An item with an unknown class still adds an empty name, so positions match the template's
    // items.
    for (const user::DialogItem& item : parsed->items)
        classes.push_back(user::ControlClassName(item.cls));
    return classes;
}

}  // namespace plat
