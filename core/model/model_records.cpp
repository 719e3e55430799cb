// Record parsers: a table of record kinds, each with the reader of its layout. Every read is
// bounded by the file's bytes; list sizes are computed in full width and refused when their
// in-memory size would pass 16 bits, as the stored lists are sized. Version-dependent fields
// follow the format version of the file that holds the record.
#include "core/model/model_records.h"
#include "core/model/model_file.h"
#include "core/model/model_format.h"
#include "core/model/model_index.h"
#include "ddm/shared/model_vocabulary.h"

#include <cstring>

#include "core/model/model_platform.h"
#include "plat/le_bytes.h"

namespace mdl {

namespace {

// In-memory element sizes by which the 16-bit limit on list arrays is judged.
constexpr DWORD kKeyBytes = 2;
constexpr DWORD kTripleBytes = 6;
constexpr DWORD kStringBytes = 8;
constexpr DWORD kTermBytes = 48;
constexpr DWORD kConditionBytes = 56;
constexpr DWORD kSlotValueBytes = 40;

// Refuses a list whose size reaches the limit exactly, not just one beyond it. The size is the one
// the elements take in memory, not in the file: 10 conditions count as 560 bytes however short
// their stored values are. Callers run this before they resize, so a bad count fails before the
// allocation.
int CheckListSize(WORD count, DWORD elementBytes) {
    return 1ull * count * elementBytes >= ddd::kListBytesLimit ? kDddBad : kDddOk;
}

// A list's head: its u32 byte length (not read) and its count.
int ListHead(ModelCursor& c, DWORD elementBytes, WORD* count) {
    // The stored byte length is passed over unused, so the count alone decides how far the readers
    // go. Afterwards the cursor stands on the first element.
    DDD_TRY(c.Skip(4));
    DDD_TRY(c.U16(count));
    return CheckListSize(*count, elementBytes);
}

// Notes where a string lies without decoding it: a 16-bit byte size, then that many bytes. The
// offset is taken after the size has been read, so it points at the text itself. Decoding happens
// later from the span and does not need the cursor.
int ReadStringSpan(ModelCursor& c, StringSpan* span) {
    DDD_TRY(c.U16(&span->size));
    span->offset = c.position();
    return c.Skip(span->size);
}

// The span points at the stored keys, two bytes apiece, and copies nothing. It must not outlive
// the file's bytes; Parse::CopyKeys makes the copy that a record keeps.
int ReadKeyList(ModelCursor& c, KeySpan* keys) {
    DDD_TRY(ListHead(c, kKeyBytes, &keys->count));
    return c.Take(2u * keys->count, &keys->keys);
}

}  // namespace

// There is no range check here, so callers compare the index with count first. Keys may lie at odd
// addresses, which is why they are loaded through le::Load16 and not through a WORD pointer.
WORD KeySpan::operator[](WORD i) const {
    return le::Load16(keys + 2u * i);
}

// Reads type, stored size and bytes. With a stored size of 0 nothing follows, bytes stays null and
// offset is not set, so users must test storedSize first. The length taken can differ from the
// stored size: a boolean stored with size 4 moves the cursor by one byte, and taking four would
// misplace the fields after it.
int ReadRawValue(ModelCursor& c, RawValue* v) {
    DDD_TRY(c.U8(&v->type));
    DDD_TRY(c.U16(&v->storedSize));
    v->bytes = nullptr;
    v->length = 0;
    if (v->storedSize == 0) return kDddOk;
    // A boolean takes one byte and a signed 32 four, whatever the stored size.
    v->length = v->type == ddd::kTypeFlag32 ? 1 : v->type == ddd::kTypeLong32 ? 4 : v->storedSize;
    v->offset = c.position();
    return c.Take(v->length, &v->bytes);
}

// Fields are read strictly in stored order, because each one starts where the previous one ended.
// With throughItems the reading stops after the item keys, which is enough for PlaceByKey; the
// later fields are then not filled and the cursor is not at the record's end.
int ReadFeatureFields(ModelCursor& c, LONG format, bool throughItems, FeatureFields* f) {
    DDD_TRY(ReadStringSpan(c, &f->name));
    DDD_TRY(c.U8(&f->style));
    DDD_TRY(c.U16(&f->defaultItem));
    DDD_TRY(c.U16(&f->rangeKey));
    DDD_TRY(ReadKeyList(c, &f->items));
    if (throughItems) return kDddOk;
    DDD_TRY(ReadKeyList(c, &f->rulesA));
    DDD_TRY(ReadKeyList(c, &f->rulesB));
    DDD_TRY(c.U16(&f->pictureKey));
    // Older formats do not store this string. Reading it there would consume bytes that belong to
    // whatever follows the record.
    if (format >= ddd::kFormat1024) DDD_TRY(ReadStringSpan(c, &f->second));
    return kDddOk;
}

// Both ways of reading must reach the value at the same byte. The short way leaves rangeKey and
// the two rule lists unfilled, but name, reference, value and picture key are read either way.
int ReadItemFields(ModelCursor& c, bool full, ItemFields* f) {
    DDD_TRY(ReadStringSpan(c, &f->name));
    DDD_TRY(c.U16(&f->refKind));
    DDD_TRY(c.U16(&f->refKey));
    if (full) {
        DDD_TRY(c.U16(&f->rangeKey));
        DDD_TRY(ReadKeyList(c, &f->rulesA));
        DDD_TRY(ReadKeyList(c, &f->rulesB));
    } else {
        // Without the rule lists each list is passed by its stored byte length.
        DDD_TRY(c.Skip(2));
        // The length counts what follows it, including the list's own 16-bit count. A list of
        // three keys therefore has length 2 + 6 = 8, and an empty one has length 2.
        for (int i = 0; i < 2; ++i) {
            DWORD length = 0;
            DDD_TRY(c.U32(&length));
            DDD_TRY(c.Skip(length));
        }
    }
    DDD_TRY(ReadRawValue(c, &f->value));
    return c.U16(&f->pictureKey);
}

namespace {

// The reading of one record: its cursor and the files its references are resolved in.
struct Parse {
    // A copy of the caller's cursor, which ParseWith writes back once the record has been read
    // successfully.
    ModelCursor c;
    int full;
    ModelFile* model;
    ModelFile* base;
    ModelRecord* rec;

    // Taken from the file under the cursor, not from model, since a record found through the
    // model's directory may lie in the base file.
    LONG format() const { return c.file().formatVersion; }

    // A decoded string; a resource text that cannot be loaded leaves it empty and marks the
    // record.
    int Decode(const StringSpan& span, std::u16string* text) {
        int r = ReadString(c.file(), span.offset, span.size, text);
        // One text that cannot be loaded does not cost the whole record. Other errors pass through
        // and end the parse.
        if (r == kDddNotFound) {
            rec->textMissing = true;
            r = kDddOk;
        }
        return r;
    }
    int Text(ModelText* text) {
        StringSpan span;
        DDD_TRY(ReadStringSpan(c, &span));
        return TextOf(span, text);
    }
    // A string field's text; no string leaves the text absent.
    int TextOf(const StringSpan& span, ModelText* text) {
        // Absent and empty are kept apart: size 0 leaves no text at all, while a stored string
        // that decodes to nothing gives a text of length 0.
        text->reset();
        if (span.size == 0) return kDddOk;
        std::u16string s;
        DDD_TRY(Decode(span, &s));
        *text = std::move(s);
        return kDddOk;
    }
    int Value(ModelValue* v) {
        RawValue raw;
        DDD_TRY(ReadRawValue(c, &raw));
        return FromRaw(raw, v);
    }
    // Booleans, texts and signed 32s become values of their own; the others stay in the file.
    int FromRaw(const RawValue& raw, ModelValue* v) {
        v->type = raw.type;
        // Here count is not set to 1, and that is how Slot recognises that there is no value.
        if (raw.storedSize == 0) return kDddOk;
        v->count = 1;
        // Any non-zero byte becomes the number 1, held in four bytes. A stored byte 5 thus gives
        // size 4 and value 1.
        if (raw.type == ddd::kTypeFlag32) return Own(v, DWORD{raw.bytes[0] != 0});
        if (raw.type == ddd::kTypeLong32) return Own(v, le::Load32(raw.bytes));
        if (raw.type == ddd::kTypeText) {
            std::u16string s;
            DDD_TRY(Decode(StringSpan{raw.offset, raw.storedSize}, &s));
            const auto* b = reinterpret_cast<const BYTE*>(s.c_str());
            // The terminator is copied and counted in the size: a text of three characters takes
            // (3 + 1) * 2 = 8 bytes.
            v->storage.assign(b, b + (s.size() + 1) * sizeof(WCHAR));
            v->data = v->storage.data();
            v->size = static_cast<DWORD>(v->storage.size());
            v->owned = true;
            return kDddOk;
        }
        // The value points into the file's bytes, so it can be used only while those bytes remain
        // in place.
        v->data = raw.bytes;
        v->size = raw.storedSize;
        return kDddOk;
    }
    // Keeps a number as four bytes in the value's own storage. Since data points into that
    // storage, the storage must not be resized afterwards.
    static int Own(ModelValue* v, DWORD number) {
        v->storage.resize(4);
        le::Store32(v->storage.data(), number);
        v->data = v->storage.data();
        v->size = 4;
        v->owned = true;
        return kDddOk;
    }
    // Reads into a temporary value and moves the result into a slot of fixed size, so a number
    // there does not depend on the file's bytes or on the temporary. Texts go to the text member
    // instead, with size still counting their bytes and terminator. No stored value leaves the
    // slot with its type and a size that was not filled from data.
    int Slot(SlotValue* v) {
        ModelValue read;
        DDD_TRY(Value(&read));
        v->type = read.type;
        v->size = read.size;
        if (read.count == 0) return kDddOk;
        if (read.type == ddd::kTypeText) {
            v->text = read.text();
            return kDddOk;
        }
        // The size comes from the file, so it has to be checked before the copy into the fixed
        // slot.
        if (read.size > sizeof v->slot) return kDddBad;
        std::memcpy(v->slot, read.data, read.size);
        return kDddOk;
    }
    // The first two bytes of a stored term are passed over. The value comes last and varies in
    // length, so terms cannot be reached by a fixed stride and are read one after another.
    int Term(RuleTerm* t) {
        DDD_TRY(c.Skip(2));
        DDD_TRY(c.U8(&t->op));
        DDD_TRY(c.U16(&t->ddmid));
        return Value(&t->value);
    }
    // A condition is stored as a term with one connector byte behind it, so the term part is
    // filled through the same reader.
    int Condition(RuleCondition* cond) {
        DDD_TRY(Term(cond));
        return c.U8(&cond->connector);
    }
    int Keys(std::vector<WORD>* out) {
        KeySpan keys;
        DDD_TRY(ReadKeyList(c, &keys));
        CopyKeys(keys, out);
        return kDddOk;
    }
    static void CopyKeys(const KeySpan& keys, std::vector<WORD>* out) {
        out->resize(keys.count);
        for (WORD i = 0; i < keys.count; ++i)
            (*out)[i] = keys[i];
    }
    // Reads a list whose elements may differ in stored length; the callback must consume exactly
    // one element. elementBytes serves the size check alone and says nothing about the stored
    // layout. If an element fails, the list is left partly filled and the error ends the parse,
    // which discards the record.
    template <class T, class Fn>
    int List(DWORD elementBytes, std::vector<T>* out, Fn read) {
        WORD count = 0;
        DDD_TRY(ListHead(c, elementBytes, &count));
        out->resize(count);
        for (auto& element : *out)
            DDD_TRY(read(&element));
        return kDddOk;
    }
    int Conditions(std::vector<RuleCondition>* out) {
        return List(kConditionBytes, out, [this](RuleCondition* e) { return Condition(e); });
    }
    // Looks up another record through a cursor of its own, so the position in the current record
    // does not move.
    int Pairs(WORD key, SizePairValue* first, SizePairValue* second) {
        return ReadSizePairs(model, base, key, first, second);
    }
    // Unlike List, this layout has no byte length in front, and the sizes of the names are stored
    // together before the texts. With sizes 8 and 0, the four size bytes come first, then the
    // first name's 8 bytes; the second name takes no bytes but keeps its place as an empty string.
    int FaceNames(std::vector<std::u16string>* out) {
        WORD count = 0;
        DDD_TRY(c.U16(&count));
        DDD_TRY(CheckListSize(count, kStringBytes));
        const BYTE* sizes = nullptr;
        DDD_TRY(c.Take(2u * count, &sizes));
        out->resize(count);
        for (WORD i = 0; i < count; ++i) {
            const StringSpan span{c.position(), le::Load16(sizes + 2u * i)};
            DDD_TRY(c.Skip(span.size));
            if (span.size) DDD_TRY(Decode(span, &(*out)[i]));
        }
        return kDddOk;
    }
};

// First passes over the whole record gathering spans, then decodes the texts and copies the keys.
// The decoding works from offsets, so the cursor is already at the record's end.
int ParseFeature(Parse& p, FeatureRecord& r) {
    FeatureFields f;
    DDD_TRY(ReadFeatureFields(p.c, p.format(), false, &f));
    DDD_TRY(p.TextOf(f.name, &r.name));
    r.style = f.style;
    r.defaultItem = f.defaultItem;
    r.rangeKey = f.rangeKey;
    Parse::CopyKeys(f.items, &r.items);
    Parse::CopyKeys(f.rulesA, &r.rulesA);
    Parse::CopyKeys(f.rulesB, &r.rulesB);
    r.pictureKey = f.pictureKey;
    return p.TextOf(f.second, &r.second);
}

// The stored fields come first, with two of them depending on the format. The size limits are held
// in a size-pair record found by sizeKey; if that lookup fails, the tray fails too.
int ParseTray(Parse& p, TrayRecord& r) {
    DDD_TRY(p.Text(&r.name));
    DDD_TRY(p.c.U16(&r.sizeKey));
    DDD_TRY(p.c.U16(&r.value));
    DDD_TRY(p.Keys(&r.papers));
    DDD_TRY(p.Keys(&r.usage));
    if (p.format() >= ddd::kFormat512) DDD_TRY(p.c.U8(&r.extra));
    if (p.format() >= ddd::kFormat1024) DDD_TRY(p.Text(&r.second));
    return p.Pairs(r.sizeKey, &r.minSize, &r.maxSize);
}

int ParseRule(Parse& p, RuleRecord& r) {
    DDD_TRY(p.Term(&r.trigger));
    DDD_TRY(p.c.U16(&r.flags));
    DDD_TRY(p.Text(&r.message));
    DDD_TRY(p.Conditions(&r.conditions));
    return p.List(kTermBytes, &r.actions, [&p](RuleTerm* t) { return p.Term(t); });
}

int ParsePicture(Parse& p, PictureRecord& r) {
    DDD_TRY(p.Conditions(&r.conditions));
    DDD_TRY(p.c.U16(&r.value1));
    DDD_TRY(p.c.U16(&r.value2));
    return p.c.U16(&r.bitmapKey);
}

// The paper stores keys, and its measures are fetched from size-pair records after its own fields
// have been read. The keys are stored as size, printable area, margins, and that order must be
// kept when reading, whereas the lookups below may run in any order.
int ParsePaper(Parse& p, PaperRecord& r) {
    WORD sizeKey = 0, printableKey = 0, marginKey = 0, fourthKey = 0;
    DDD_TRY(p.Text(&r.name));
    DDD_TRY(p.c.U8(&r.extra));
    DDD_TRY(p.c.U16(&sizeKey));
    DDD_TRY(p.c.U16(&printableKey));
    DDD_TRY(p.c.U16(&marginKey));
    DDD_TRY(p.c.U16(&r.value1));
    DDD_TRY(p.c.U16(&r.value2));
    if (p.format() >= ddd::kFormat512) {
        DDD_TRY(p.c.U8(&r.extra2));
        DDD_TRY(p.c.U16(&fourthKey));
    }
    if (p.format() >= ddd::kFormat1280) DDD_TRY(p.c.U16(&r.flags));
    DDD_TRY(p.Pairs(sizeKey, &r.minSize, &r.maxSize));
    DDD_TRY(p.Pairs(marginKey, &r.marginLeftTop, &r.marginRightBottom));
    DDD_TRY(p.Pairs(printableKey, &r.minPrintable, &r.maxPrintable));
    // Key 0 means there is no fourth pair. Formats below kFormat512 do not store the key, so it
    // keeps its initial 0 and hasFourth is not set here.
    if (fourthKey != 0) {
        DDD_TRY(p.Pairs(fourthKey, &r.fourthA, &r.fourthB));
        r.hasFourth = true;
    }
    return kDddOk;
}

int ParseDeviceFont(Parse& p, DeviceFontRecord& r) {
    WORD skipped = 0;
    DWORD metrics = 0;
    DDD_TRY(p.Text(&r.name));
    DDD_TRY(p.Text(&r.second));
    DDD_TRY(p.FaceNames(&r.facesA));
    DDD_TRY(p.FaceNames(&r.facesB));
    // A block with its own 16-bit length is passed over to reach the metrics; its contents are not
    // kept.
    DDD_TRY(p.c.U16(&skipped));
    DDD_TRY(p.c.Skip(skipped));
    DDD_TRY(p.c.U32(&metrics));
    if (p.full) {
        // The metrics block is sized in 16 bits.
        if (metrics > 0xFFFF) return kDddBad;
        const BYTE* bytes = nullptr;
        DDD_TRY(p.c.Take(metrics, &bytes));
        r.metrics.assign(bytes, bytes + metrics);
    } else {
        DDD_TRY(p.c.Skip(metrics));
    }
    DDD_TRY(p.c.U16(&r.flags));
    if (p.format() < ddd::kFormat1024) return kDddOk;
    // This list has just a 16-bit count in front, without the 4-byte length that ListHead passes
    // over, so it cannot be read through List.
    WORD count = 0;
    DDD_TRY(p.c.U16(&count));
    DDD_TRY(CheckListSize(count, kSlotValueBytes));
    r.values.resize(count);
    for (auto& v : r.values)
        DDD_TRY(p.Slot(&v));
    return kDddOk;
}

// Without full, the type and the two values are enough and the bitmap stays empty. The type is
// checked only when the bits are wanted.
int ParseBitmap(Parse& p, BitmapRecord& r) {
    WORD skipped = 0;
    DDD_TRY(p.c.U8(&r.type));
    DDD_TRY(p.c.U16(&r.value1));
    DDD_TRY(p.c.U16(&r.value2));
    DDD_TRY(p.c.U16(&skipped));
    DDD_TRY(p.c.Skip(skipped));
    if (!p.full) return kDddOk;
    if (r.type != 1 && r.type != 2) return kDddBad;
    // The stored total counts a 14-byte file header in front of the DIB.
    constexpr DWORD kFileHeader = 14;
    DWORD total = 0;
    DDD_TRY(p.c.U32(&total));
    // Keeps the subtraction below from wrapping around. A total of 14 gives an empty bitmap, and a
    // total of 1078 gives 1064 bytes.
    if (total < kFileHeader) return kDddBad;
    DDD_TRY(p.c.Skip(kFileHeader));
    const BYTE* dib = nullptr;
    DDD_TRY(p.c.Take(total - kFileHeader, &dib));
    r.bitmap.assign(dib, dib + (total - kFileHeader));
    return kDddOk;
}

int ParseItem(Parse& p, ItemRecord& r) {
    ItemFields f;
    DDD_TRY(ReadItemFields(p.c, p.full != 0, &f));
    DDD_TRY(p.TextOf(f.name, &r.name));
    r.refKind = f.refKind;
    r.refKey = f.refKey;
    r.rangeKey = f.rangeKey;
    Parse::CopyKeys(f.rulesA, &r.rulesA);
    Parse::CopyKeys(f.rulesB, &r.rulesB);
    r.pictureKey = f.pictureKey;
    return p.FromRaw(f.value, &r.value);
}

int ParsePjlCommand(Parse& p, PjlCommandRecord& r) {
    DDD_TRY(p.c.U16(&r.ddmid));
    DDD_TRY(p.Conditions(&r.conditions));
    DDD_TRY(p.Text(&r.command));
    DDD_TRY(p.Text(&r.fixedValue));
    if (p.format() >= ddd::kFormat1280) DDD_TRY(p.c.U16(&r.flags));
    return kDddOk;
}

// The data is not copied: the record points into the file's bytes and depends on them staying in
// place.
int ParseDataBlock(Parse& p, DataBlockRecord& r) {
    DDD_TRY(p.Conditions(&r.conditions));
    DDD_TRY(p.c.U8(&r.a));
    DDD_TRY(p.c.U8(&r.b));
    DDD_TRY(p.c.U16(&r.size));
    return p.c.Take(r.size, &r.data);
}

// The stored 16 bits are taken as signed, so 0xFFFF becomes -1.
int ReadPair(ModelCursor& c, SizePairValue* pair) {
    WORD w = 0, h = 0;
    DDD_TRY(c.U16(&w));
    DDD_TRY(c.U16(&h));
    pair->width = static_cast<SHORT>(w);
    pair->height = static_cast<SHORT>(h);
    return kDddOk;
}

int ParseSizePair(Parse& p, SizePairRecord& r) {
    DDD_TRY(ReadPair(p.c, &r.first));
    return ReadPair(p.c, &r.second);
}

int ParseItemPicture(Parse& p, ItemPictureRecord& r) {
    WORD n = 0;
    const BYTE* bytes = nullptr;
    DDD_TRY(p.c.U16(&n));
    DDD_TRY(p.c.Take(n, &bytes));
    r.picture.bytes.assign(bytes, bytes + n);
    return kDddOk;
}

// A media record is refused in formats below kFormat512, whatever its bytes hold.
int ParseMedia(Parse& p, MediaRecord& r) {
    if (p.format() < ddd::kFormat512) return kDddBad;
    DDD_TRY(p.Text(&r.name));
    DDD_TRY(p.c.U8(&r.flag));
    if (p.format() >= ddd::kFormat1024) DDD_TRY(p.Text(&r.second));
    return kDddOk;
}

int ParseValueArray(Parse& p, ValueArrayRecord& r) {
    DDD_TRY(p.c.U16(&r.reserved));
    DDD_TRY(p.c.U8(&r.elementType));
    DDD_TRY(p.c.U16(&r.elementSize));
    DDD_TRY(p.c.Skip(4));
    DDD_TRY(p.c.U16(&r.count));
    // Two WORDs would be multiplied as signed int, and 65535 * 65535 = 4294836225 does not fit
    // there. The factor 1ull makes the product 64 bits wide.
    const unsigned long long bytes = 1ull * r.elementSize * r.count;
    if (bytes > 0xFFFFFFFFull) return kDddBad;
    return p.c.Take(static_cast<DWORD>(bytes), &r.elements);
}

// The 4 bytes and the count form the same head as in other lists, but each entry is a setting
// number followed by its slot value.
int ParsePreset(Parse& p, PresetRecord& r) {
    WORD count = 0;
    DDD_TRY(p.Text(&r.name));
    DDD_TRY(p.c.Skip(4));
    DDD_TRY(p.c.U16(&count));
    DDD_TRY(CheckListSize(count, kSlotValueBytes));
    r.settings.resize(count);
    for (auto& s : r.settings) {
        DDD_TRY(p.c.U16(&s.ddmid));
        DDD_TRY(p.Slot(&s.value));
    }
    return kDddOk;
}

int ParseDeviceQuery(Parse& p, DeviceQueryRecord& r) {
    DDD_TRY(p.c.U16(&r.target));
    DDD_TRY(p.c.U16(&r.ddmid));
    DDD_TRY(p.c.U8(&r.valueType));
    DDD_TRY(p.c.U16(&r.valueSize));
    // Booleans are widened to four bytes when slots are read, so the declared size is brought into
    // line with the values below, whatever the file says.
    if (r.valueType == ddd::kTypeFlag32) r.valueSize = 4;
    DDD_TRY(p.c.U8(&r.method));
    DDD_TRY(p.c.U16(&r.flags));
    DDD_TRY(p.c.U16(&r.parameter));
    DDD_TRY(p.List(kStringBytes, &r.names, [&p](std::u16string* s) {
        ModelText t;
        DDD_TRY(p.Text(&t));
        // An absent name leaves an empty string in its place, so the names after it keep their
        // index.
        if (t) *s = std::move(*t);
        return kDddOk;
    }));
    return p.List(kSlotValueBytes, &r.values, [&p](SlotValue* v) { return p.Slot(v); });
}

int ParseTrayMap(Parse& p, TrayMapRecord& r) {
    DDD_TRY(p.Conditions(&r.conditions));
    return p.List(kTripleBytes, &r.triples, [&p](std::array<WORD, 3>* t) {
        for (auto& w : *t)
            DDD_TRY(p.c.U16(&w));
        return kDddOk;
    });
}

// One row per record kind of the file, in kind order: how to make the record and read it.
struct KindParser {
    // make and parse must belong to the same record type, because parse casts the base reference
    // down without a check. make gives null when memory runs out.
    WORD kind;
    ModelRecord* (*make)();
    int (*parse)(Parse&, ModelRecord&);
};

// Builds both functions of a row from one record type, so a row cannot pair a record with another
// type's reader.
template <class R, int (*Read)(Parse&, R&)>
constexpr KindParser Row(WORD kind) {
    return KindParser{kind, [] { return static_cast<ModelRecord*>(new (std::nothrow) R); },
                      [](Parse& p, ModelRecord& r) { return Read(p, static_cast<R&>(r)); }};
}

constexpr KindParser kParsers[] = {
    Row<FeatureRecord, ParseFeature>(ddd::kKindDeviceFeature),
    Row<FeatureRecord, ParseFeature>(ddd::kKindFeature),
    Row<TrayRecord, ParseTray>(ddd::kKindTrayA),
    Row<TrayRecord, ParseTray>(ddd::kKindTrayB),
    Row<RuleRecord, ParseRule>(ddd::kKindRuleA),
    Row<RuleRecord, ParseRule>(ddd::kKindRuleB),
    Row<PictureRecord, ParsePicture>(ddd::kKindPicture),
    Row<PaperRecord, ParsePaper>(ddd::kKindPaper),
    Row<DeviceFontRecord, ParseDeviceFont>(ddd::kKindDeviceFont),
    Row<BitmapRecord, ParseBitmap>(ddd::kKindBitmap),
    Row<ItemRecord, ParseItem>(ddd::kKindDeviceItem),
    Row<ItemRecord, ParseItem>(ddd::kKindItem),
    Row<PjlCommandRecord, ParsePjlCommand>(ddd::kKindPjlCommand),
    Row<DataBlockRecord, ParseDataBlock>(ddd::kKindDataBlock),
    Row<SizePairRecord, ParseSizePair>(ddd::kKindSizePair),
    Row<ItemPictureRecord, ParseItemPicture>(ddd::kKindItemPicture),
    Row<MediaRecord, ParseMedia>(ddd::kKindMedia),
    Row<ValueArrayRecord, ParseValueArray>(ddd::kKindValueArray),
    Row<PresetRecord, ParsePreset>(ddd::kKindPreset),
    Row<DeviceQueryRecord, ParseDeviceQuery>(ddd::kKindDeviceQuery),
    Row<TrayMapRecord, ParseTrayMap>(ddd::kKindTrayMap),
};
static_assert(std::size(kParsers) == ddd::kLastFileKind - ddd::kFirstFileKind + 1);
// ParseWith picks a row by position and does not compare its kind. If two rows changed places, a
// record would be read with the wrong layout; this check turns that into a failed build. A new
// kind therefore needs its row at the matching position and the kind limits adjusted.
constexpr bool InKindOrder() {
    for (WORD i = 0; i < std::size(kParsers); ++i) {
        if (kParsers[i].kind != ddd::kFirstFileKind + i) return false;
    }
    return true;
}
static_assert(InKindOrder());

// Parses a record of a kind at the cursor, which is left after it.
int ParseWith(int full, ModelCursor* c, ModelFile* file, ModelFile* model, ModelFile* base,
              WORD kind, RecordPtr* out) {
    // The range test has to come before the table access, since the kind is used as an index.
    if (!file->loaded || kind < ddd::kFirstFileKind || kind > ddd::kLastFileKind) return kDddBad;
    const KindParser& row = kParsers[kind - ddd::kFirstFileKind];
    RecordPtr rec(row.make());
    if (!rec) return kDddNoMemory;
    rec->kind = kind;
    rec->file = file;
    // These six bytes are the record head: four passed over and the 16-bit key. PlaceByKey and
    // ReadSizePairs step over the same head with kRecordHeadSize, so the two must agree.
    DDD_TRY(c->Skip(4));
    DDD_TRY(c->U16(&rec->key));
    // On failure the return below leaves out untouched, and the half-read record is freed with
    // rec.
    Parse p{*c, full, model, base, rec.get()};
    DDD_TRY(row.parse(p, *rec));
    *c = p.c;
    *out = std::move(rec);
    return kDddOk;
}

int Place(ModelFile* model, ModelFile* base, WORD kind, const DirectoryEntry& entry,
          RecordPlace* place) {
    // The location in the directory entry decides which of the two files holds the record. The
    // offset belongs to that file, so it is compared with that file's length.
    ModelFile* file = FileOfLocation(entry.location, model, base);
    if (!file || !file->loaded || entry.offset > file->length) return kDddBad;
    *place = RecordPlace{file, entry, kind};
    return kDddOk;
}

}  // namespace

// The lookup goes through the model's own directory, though the entry found may lead to the base
// file.
int PlaceByNumber(ModelFile* model, ModelFile* base, WORD kind, WORD n, RecordPlace* place) {
    if (!model || !model->loaded) return kDddBad;
    DirectoryEntry entry;
    DDD_TRY(model->index.ByNumber(kind, n, &entry));
    return Place(model, base, kind, entry, place);
}

// Finds a record by kind and key or, with a non-zero item, one of the items that a feature lists.
// Items are counted from 1, and 0 asks for the record itself. In the item case the place returned
// has the item's kind, not the feature's.
int PlaceByKey(ModelFile* model, ModelFile* base, WORD kind, WORD key, WORD item,
               RecordPlace* place) {
    if (item != 0 && kind != ddd::kKindDeviceFeature && kind != ddd::kKindFeature) return kDddBad;
    if (!model || !model->loaded) return kDddBad;
    DirectoryEntry entry;
    DDD_TRY(model->index.ByKey(kind, key, &entry));
    DDD_TRY(Place(model, base, kind, entry, place));
    if (item == 0) return kDddOk;

    // The feature's m-th item key, looked up in the directory of the file that holds it.
    ModelFile* holder = place->file;
    ModelCursor c(*holder, entry.offset);
    FeatureFields feature;
    DDD_TRY(c.Skip(ddd::kRecordHeadSize));
    DDD_TRY(ReadFeatureFields(c, holder->formatVersion, true, &feature));
    // Item 3 reads items[2], so a feature with two items ends here as not found. The test also
    // protects the unchecked index below.
    if (feature.items.count < item) return kDddNotFound;
    const WORD itemKind = kind == ddd::kKindDeviceFeature ? ddd::kKindDeviceItem : ddd::kKindItem;
    DDD_TRY(holder->index.ByKey(itemKind, feature.items[static_cast<WORD>(item - 1)], &entry));
    return Place(model, base, itemKind, entry, place);
}

// Works with its own cursor from the place's offset, so the file's running position does not
// change. The location is set here because ParseWith does not know the directory entry.
int ParseAt(int full, const RecordPlace& place, ModelFile* model, ModelFile* base, RecordPtr* out) {
    ModelCursor c(*place.file, place.entry.offset);
    DDD_TRY(ParseWith(full, &c, place.file, model, base, place.kind, out));
    (*out)->location = place.entry.location;
    return kDddOk;
}

// Reads the two pairs straight from the file without building a record. Both outputs must be valid
// pointers.
int ReadSizePairs(ModelFile* model, ModelFile* base, WORD key, SizePairValue* first,
                  SizePairValue* second) {
    RecordPlace place;
    DDD_TRY(PlaceByKey(model, base, ddd::kKindSizePair, key, 0, &place));
    ModelCursor c(*place.file, place.entry.offset);
    DDD_TRY(c.Skip(ddd::kRecordHeadSize));
    DDD_TRY(ReadPair(c, first));
    return ReadPair(c, second);
}

}  // namespace mdl

int Ddd_ReadHeader(ModelFile* file, HeaderRecord** header) {
    if (!file || !header || !file->loaded) return kDddBad;
    *header = nullptr;
    mdl::HeaderFields fields;
    DDD_TRY(mdl::ReadHeaderFields(*file, &fields));
    std::unique_ptr<HeaderRecord> h(new (std::nothrow) HeaderRecord);
    if (!h) return kDddNoMemory;
    h->kind = ddd::kKindHeader;
    h->file = file;
    h->a = fields.a;
    h->b = fields.b;
    h->c = fields.c;
    h->formatVersion = fields.formatVersion;
    const std::pair<const char*, ModelText*> names[] = {{fields.firstName, &h->firstName},
                                                        {fields.modelName, &h->modelName},
                                                        {fields.baseName, &h->baseName}};
    // The loop below converts the three names with one size, which is correct only while the
    // fields are equally long.
    static_assert(ddd::kFirstNameSize == ddd::kModelNameSize &&
                  ddd::kModelNameSize == ddd::kBaseNameSize);
    for (const auto& [raw, name] : names) {
        std::u16string s;
        // If a conversion fails, the unfinished header is freed and the caller keeps the null set
        // above.
        if (!mdlp::AnsiToWide(raw, ddd::kModelNameSize, &s)) return kDddNoMemory;
        *name = std::move(s);
    }
    *header = h.release();
    return kDddOk;
}

int Ddd_ParseRecord(int full, ModelFile* file, ModelFile* model, ModelFile* base, WORD kind,
                    ModelRecord** out) {
    if (!out) return kDddBad;
    *out = nullptr;
    if (!file) return kDddBad;
    mdl::ModelCursor c(*file, file->position);
    mdl::RecordPtr rec;
    DDD_TRY(mdl::ParseWith(full, &c, file, model, base, kind, &rec));
    // The position moves on only after success, so repeated calls walk through records stored one
    // after another, and a failed call can be repeated from the same place. The kind is not read
    // from the record, so the caller must know it.
    file->position = c.position();
    *out = rec.release();
    return kDddOk;
}

int Ddd_GetRecordByIndex(int full, ModelFile* model, ModelFile* base, WORD kind, WORD n,
                         ModelRecord** out) {
    if (!out) return kDddBad;
    *out = nullptr;
    // Record numbers start at 1 here; 0 is refused before the directory is asked.
    if (n == 0) return kDddBad;
    mdl::RecordPlace place;
    DDD_TRY(mdl::PlaceByNumber(model, base, kind, n, &place));
    mdl::RecordPtr rec;
    DDD_TRY(mdl::ParseAt(full, place, model, base, &rec));
    *out = rec.release();
    return kDddOk;
}

// With a non-zero item, the kind passed in names the feature, but the record handed out carries
// the item's kind. That matters when it is freed with a kind check. The caller owns the record.
int Ddd_GetRecordByKey(int full, ModelFile* model, ModelFile* base, WORD kind, WORD key, WORD item,
                       ModelRecord** out) {
    if (!out) return kDddBad;
    *out = nullptr;
    mdl::RecordPlace place;
    DDD_TRY(mdl::PlaceByKey(model, base, kind, key, item, &place));
    mdl::RecordPtr rec;
    DDD_TRY(mdl::ParseAt(full, place, model, base, &rec));
    *out = rec.release();
    return kDddOk;
}

int Ddd_FreeRecord(ModelRecord** slot, int kind) {
    if (!slot || !*slot) return kDddBad;
    // Passing -1 accepts any kind. On a mismatch nothing is freed and the slot keeps its record.
    if (kind != -1 && kind != (*slot)->kind) return kDddBad;
    // Records are created as their own types and deleted through the base pointer, so
    // ModelRecord's destructor must be virtual. Clearing the slot afterwards makes a second call
    // with it return kDddBad.
    delete *slot;
    *slot = nullptr;
    return kDddOk;
}
