// Model data file writer: lays out header, attributes, directory and records exactly as the
// driver's reader expects them. Every integer is little-endian except the big-endian format
// version; inline strings are stored bit-inverted with their terminator.
#include "modelgen/model_writer.h"

#include <cstring>
#include <fstream>
#include <stdexcept>

#include "core/model/model_format.h"
#include "ddm/shared/model_vocabulary.h"
#include "plat/le_bytes.h"

namespace modelgen {

namespace {

// Appends the low `size` bytes of v, little-endian.
void PutLe(Bytes& b, std::uint32_t v, std::size_t size) {
    // Holds four bytes, so size must not exceed 4; 0x1234 with size 2 appends 34 12, and higher
    // bytes are dropped.
    std::uint8_t bytes[4];
    le::Store32(bytes, v);
    b.insert(b.end(), bytes, bytes + size);
}
void Put16(Bytes& b, std::uint16_t v) {
    PutLe(b, v, 2);
}
void Put32(Bytes& b, std::uint32_t v) {
    PutLe(b, v, 4);
}
void Set32(Bytes& b, std::size_t at, std::uint32_t v) {
    le::Store32(b.data() + at, v);
}
void PutText(Bytes& b, std::size_t at, const std::string& text, std::size_t field) {
    // A text as long as its field is refused too: Build has zeroed the header, so at least one
    // zero byte stays behind the text as its end.
    if (text.size() >= field) throw std::length_error("header text too long: " + text);
    std::memcpy(b.data() + at, text.data(), text.size());
}
std::uint16_t Checked16(std::size_t v) {
    if (v > 0xFFFF) throw std::length_error("field exceeds 16 bits");
    return static_cast<std::uint16_t>(v);
}

}  // namespace

Value Value::U16(std::uint16_t v, std::uint8_t type) {
    Value r = Of(type, {});
    Put16(r.payload, v);
    return r;
}
Value Value::I32(std::int32_t v, std::uint8_t type) {
    Value r = Of(type, {});
    Put32(r.payload, static_cast<std::uint32_t>(v));
    return r;
}
Value Value::U32(std::uint32_t v, std::uint8_t type) {
    Value r = Of(type, {});
    Put32(r.payload, v);
    return r;
}
Value Value::Float(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return U32(bits, ddd::kTypeFloat);
}
Value Value::Text(Str s) {
    Value r = Of(ddd::kTypeText, {});
    r.text = std::move(s);
    return r;
}
Value Value::ListRef(std::uint16_t arrayNumber) {
    return U16(arrayNumber, ddd::kTypeList);
}

Bytes EncodeString(const Str& s) {
    Bytes out;
    // One nonzero number is enough to make it a reference, and the text is then ignored.
    if (s.library != 0 || s.id != 0) {
        // Resource form: ..., u16 library, u16 id, 0; a leading pad byte keeps n above 5.
        out.push_back(0);
        Put16(out, s.library);
        Put16(out, s.id);
        out.push_back(0);
        return out;
    }
    if (s.text.empty()) return out;
    for (char c : s.text)
        out.push_back(static_cast<std::uint8_t>(~static_cast<std::uint8_t>(c)));
    // The inverted zero terminator; "A4" becomes BE CB FF.
    out.push_back(0xFF);
    return out;
}

Body& Body::U8(std::uint8_t v) {
    bytes_.push_back(v);
    return *this;
}
Body& Body::U16(std::uint16_t v) {
    Put16(bytes_, v);
    return *this;
}
Body& Body::U32(std::uint32_t v) {
    Put32(bytes_, v);
    return *this;
}
Body& Body::Raw(const Bytes& b) {
    bytes_.insert(bytes_.end(), b.begin(), b.end());
    return *this;
}
Body& Body::String(const Str& s) {
    Bytes enc = EncodeString(s);
    // The count includes the terminator, so "A4" is written as 03 00 BE CB FF.
    U16(Checked16(enc.size()));
    return Raw(enc);
}
Body& Body::TypedValue(const Value& v) {
    U8(v.type);
    // A value of type 0 without payload is type and size only, three zero bytes; storedSize has no
    // effect on it.
    if (v.type == 0 && v.payload.empty()) return U16(0);
    Bytes payload = v.type == ddd::kTypeText ? EncodeString(v.text) : v.payload;
    // storedSize changes only the size field while the payload still goes out whole, so a record
    // can carry a size that does not match its bytes.
    U16(Checked16(v.storedSize >= 0 ? static_cast<std::size_t>(v.storedSize) : payload.size()));
    return Raw(payload);
}
Body& Body::TermField(const Term& t) {
    U16(0).U8(t.op).U16(t.ddmid);
    return TypedValue(t.value);
}
Body& Body::ConditionField(const Condition& c) {
    TermField(c.term);
    return U8(c.connector);
}
Body& Body::List(std::uint16_t count, const Bytes& elements) {
    // The length counts the u16 count but not itself: keys 1 and 2 give length 6, count 2 and four
    // bytes of keys; an empty list has length 2.
    U32(static_cast<std::uint32_t>(elements.size() + 2));
    U16(count);
    return Raw(elements);
}
Body& Body::KeyList(const std::vector<std::uint16_t>& keys) {
    // The elements go to a Body of their own first, because List writes their length ahead of
    // them. The term, condition, string, triple and value lists work the same way.
    Body e;
    for (auto k : keys)
        e.U16(k);
    return List(Checked16(keys.size()), e.bytes());
}
Body& Body::TermList(const std::vector<Term>& terms) {
    Body e;
    for (const auto& t : terms)
        e.TermField(t);
    return List(Checked16(terms.size()), e.bytes());
}
Body& Body::ConditionList(const std::vector<Condition>& conds) {
    Body e;
    for (const auto& c : conds)
        e.ConditionField(c);
    return List(Checked16(conds.size()), e.bytes());
}
Body& Body::StringList(const std::vector<Str>& strings) {
    Body e;
    for (const auto& s : strings)
        e.String(s);
    return List(Checked16(strings.size()), e.bytes());
}
Body& Body::TripleList(const std::vector<std::array<std::uint16_t, 3>>& triples) {
    Body e;
    for (const auto& t : triples)
        e.U16(t[0]).U16(t[1]).U16(t[2]);
    return List(Checked16(triples.size()), e.bytes());
}
Body& Body::ValueList(const std::vector<Value>& values) {
    Body e;
    for (const auto& v : values)
        e.TypedValue(v);
    return List(Checked16(values.size()), e.bytes());
}
Body& Body::FaceNameList(const std::vector<Str>& names) {
    U16(Checked16(names.size()));
    // Encoded up front, as the sizes go out before the bodies. There is no overall byte length, so
    // a body is found by adding up the counts before it.
    std::vector<Bytes> enc;
    for (const auto& n : names)
        enc.push_back(EncodeString(n));
    for (const auto& e : enc)
        U16(Checked16(e.size()));
    for (const auto& e : enc)
        Raw(e);
    return *this;
}

Bytes Feature::Encode(std::int32_t format) const {
    Body b;
    // The order of the calls is the order of the fields in the record, here and in the other
    // Encode methods; moving one shifts those that follow.
    b.String(name).U8(style).U16(defaultItem).U16(rangeKey);
    b.KeyList(items).KeyList(rulesA).KeyList(rulesB).U16(pictureKey);
    // For older formats the field is left out entirely, not written as empty.
    if (format >= ddd::kFormat1024) b.String(second);
    return b.bytes();
}
Bytes Item::Encode(std::int32_t) const {
    Body b;
    b.String(name).U16(refKind).U16(refKey).U16(rangeKey).KeyList(rulesA).KeyList(rulesB);
    b.TypedValue(value).U16(pictureKey);
    return b.bytes();
}
Bytes Tray::Encode(std::int32_t format) const {
    Body b;
    b.String(name).U16(sizeKey).U16(reserved).KeyList(papers).KeyList(usage);
    if (format >= ddd::kFormat512) b.U8(extra);
    if (format >= ddd::kFormat1024) b.String(second);
    return b.bytes();
}
Bytes Paper::Encode(std::int32_t format) const {
    Body b;
    b.String(name).U8(extra).U16(sizeKey).U16(printableKey).U16(marginKey).U16(v1).U16(v2);
    // Each group has its own check, so a format between the two gets extra2 and fourthKey without
    // flags.
    if (format >= ddd::kFormat512) b.U8(extra2).U16(fourthKey);
    if (format >= ddd::kFormat1280) b.U16(flags);
    return b.bytes();
}
Bytes Rule::Encode(std::int32_t) const {
    Body b;
    b.TermField(trigger).U16(flags).String(message).ConditionList(conditions).TermList(actions);
    return b.bytes();
}
Bytes PjlCommand::Encode(std::int32_t format) const {
    Body b;
    b.U16(ddmid).ConditionList(conditions).String(command).String(fixedValue);
    if (format >= ddd::kFormat1280) b.U16(flags);
    return b.bytes();
}
Bytes DeviceFont::Encode(std::int32_t format) const {
    Body b;
    b.String(name).String(second).FaceNameList(facesA).FaceNameList(facesB);
    b.U16(Checked16(skipped.size())).Raw(skipped);
    b.U32(static_cast<std::uint32_t>(metrics.size())).Raw(metrics);
    b.U16(flags);
    if (format >= ddd::kFormat1024) {
        b.U16(Checked16(values.size()));
        for (const auto& v : values)
            b.TypedValue(v);
    }
    return b.bytes();
}
Bytes Bitmap::Encode(std::int32_t) const {
    Body b;
    b.U8(type).U16(v1).U16(v2).U16(0);
    // The size covers the 14-byte file header as well, and that header repeats it at byte 2: a
    // 56-byte DIB gives 70 in both places.
    b.U32(static_cast<std::uint32_t>(dib.size() + 14));
    Bytes fileHeader(14, 0);
    fileHeader[0] = 'B';
    fileHeader[1] = 'M';
    Set32(fileHeader, 2, static_cast<std::uint32_t>(dib.size() + 14));
    b.Raw(fileHeader).Raw(dib);
    return b.bytes();
}
Bytes SizePair::Encode(std::int32_t) const {
    Body b;
    b.I16(w1).I16(h1).I16(w2).I16(h2);
    return b.bytes();
}
Bytes Media::Encode(std::int32_t format) const {
    Body b;
    b.String(name).U8(flag);
    if (format >= ddd::kFormat1024) b.String(second);
    return b.bytes();
}
Bytes ValueArray::Encode(std::int32_t) const {
    Body b;
    b.U16(reserved).U8(type).U16(elementSize).U32(0).U16(Checked16(elements.size()));
    for (const auto& e : elements) {
        Bytes padded = e;
        // Brings a copy of the element to the declared size, so elements sit at even steps: with
        // elementSize 2, the single byte 05 becomes 05 00, and a longer element loses its tail.
        padded.resize(elementSize, 0);
        b.Raw(padded);
    }
    return b.bytes();
}
Bytes Preset::Encode(std::int32_t) const {
    Body b;
    b.String(name).U32(0).U16(Checked16(settings.size()));
    for (const auto& [id, v] : settings)
        b.U16(id).TypedValue(v);
    return b.bytes();
}
Bytes DeviceQuery::Encode(std::int32_t) const {
    Body b;
    b.U16(target).U16(ddmid).U8(type).U16(size).U8(method).U16(flags).U16(parameter);
    b.StringList(names).ValueList(values);
    return b.bytes();
}
Bytes Picture::Encode(std::int32_t) const {
    Body b;
    b.ConditionList(conditions).U16(v1).U16(v2).U16(bitmapKey);
    return b.bytes();
}
Bytes DataBlock::Encode(std::int32_t) const {
    Body b;
    // The local Body hides the member b, so the byte is reached through this.
    b.ConditionList(conditions).U8(a).U8(this->b).U16(Checked16(data.size())).Raw(data);
    return b.bytes();
}
Bytes ItemPicture::Encode(std::int32_t) const {
    Body b;
    b.U16(Checked16(data.size())).Raw(data);
    return b.bytes();
}
Bytes TrayMap::Encode(std::int32_t) const {
    Body b;
    b.ConditionList(conditions).TripleList(triples);
    return b.bytes();
}

void ModelWriter::SetAttribute(std::uint16_t id, std::vector<Bytes> elements) {
    // Id 0 is refused because Build writes the length of the attributes in its place. Element
    // counts and sizes are checked only in Build.
    if (id == 0 || id >= ddd::kAttributeCount) throw std::out_of_range("attribute id");
    attributes_[id] = std::move(elements);
}
void ModelWriter::SetNumber(std::uint16_t id, std::uint32_t value) {
    std::uint16_t size = ddd::kAttributeShapes[id].size;
    // Size 0 in the shape means elements of free length, and the number then takes four bytes.
    // Otherwise it keeps only the low bytes: 0x12345 in two bytes is stored as 45 23.
    if (size == 0) size = 4;
    Bytes b;
    PutLe(b, value, size);
    SetAttribute(id, {b});
}
void ModelWriter::SetStrings(std::uint16_t id, const std::vector<Str>& strings) {
    std::vector<Bytes> elements;
    for (const auto& s : strings)
        elements.push_back(EncodeString(s));
    SetAttribute(id, elements);
}
void ModelWriter::SetArray(std::uint16_t id, const std::vector<std::uint32_t>& values) {
    std::uint16_t size = ddd::kAttributeShapes[id].size;
    if (size == 0) size = 4;
    std::vector<Bytes> elements;
    for (auto v : values) {
        Bytes b;
        PutLe(b, v, size);
        elements.push_back(b);
    }
    SetAttribute(id, elements);
}

// The location, and through the template overload the format, are fixed at the time of the call,
// so set ownLocation and formatVersion before adding records.
void ModelWriter::Add(std::uint16_t kind, std::uint16_t key, const Bytes& body) {
    // Build walks only the kinds that have a slot, so a record of another kind would be missing
    // from the file; it is refused here.
    if (ddd::SlotOfKind(kind) < 0) throw std::out_of_range("record kind");
    Bytes bytes;
    // Counts the key and the body but not itself: a 10-byte body gives 12 in a 16-byte record.
    Put32(bytes, static_cast<std::uint32_t>(body.size() + 2));
    Put16(bytes, key);
    bytes.insert(bytes.end(), body.begin(), body.end());
    tables_[kind].push_back(Entry{key, ownLocation, 0, std::move(bytes)});
}
void ModelWriter::AddExternal(std::uint16_t kind, std::uint16_t key, std::uint32_t offset,
                              std::uint8_t location) {
    if (ddd::SlotOfKind(kind) < 0) throw std::out_of_range("record kind");
    // The empty bytes mark the entry as external for Build, which then keeps the given offset. It
    // can come from OffsetOf of the base file's writer after its Build.
    tables_[kind].push_back(Entry{key, location, offset, {}});
}

// Appends the parts in file order and goes back with Set32 to fill in lengths and offsets once
// they are known. Positions are kept as indexes into out, since growing it may move the bytes.
Bytes ModelWriter::Build() {
    for (int i = 0; i < 4; ++i) {
        if (((formatVersion >> (8 * i)) & 0x80) != 0)
            throw std::invalid_argument("format version bytes must stay below 0x80");
    }
    Bytes out(ddd::kAttributeOffset, 0);
    PutText(out, ddd::kFirstNameOffset, firstName, ddd::kFirstNameSize);
    PutText(out, ddd::kVersionTextOffset, versionText, ddd::kVersionTextSize);
    // Highest byte first: 0x1600 goes out as 00 00 16 00.
    for (int i = 0; i < 4; ++i)
        out[ddd::kFormatVersionOffset + i] =
            static_cast<std::uint8_t>(static_cast<std::uint32_t>(formatVersion) >> (24 - 8 * i));
    PutText(out, ddd::kModelNameOffset, modelName, ddd::kModelNameSize);
    PutText(out, ddd::kBaseNameOffset, baseName, ddd::kBaseNameSize);

    // Attributes 1-41, each by its shape; attribute 0 then holds their length.
    Put32(out, 0);
    const std::size_t attrStart = out.size();
    for (std::uint16_t id = 1; id < ddd::kAttributeCount; ++id) {
        const auto shape = ddd::kAttributeShapes[id];
        std::vector<Bytes> elements;
        auto it = attributes_.find(id);
        if (it != attributes_.end()) {
            elements = it->second;
        } else if (shape.count != 0) {
            elements.assign(shape.count, Bytes(shape.size, 0));
        }
        // A shape count of 0 means the number of elements varies and is stored as a u16; a fixed
        // count is not stored, so it has to match exactly. Element sizes below follow the same
        // rule.
        if (shape.count == 0) {
            Put16(out, Checked16(elements.size()));
        } else if (elements.size() != shape.count) {
            throw std::invalid_argument("attribute " + std::to_string(id) + " element count");
        }
        for (const auto& e : elements) {
            if (shape.size == 0) {
                Put16(out, Checked16(e.size()));
            } else if (e.size() != shape.size) {
                throw std::invalid_argument("attribute " + std::to_string(id) + " element size");
            }
            out.insert(out.end(), e.begin(), e.end());
        }
    }
    // Measured from behind the length field, so the field does not count itself.
    Set32(out, ddd::kAttributeOffset, static_cast<std::uint32_t>(out.size() - attrStart));

    // Directory, then the kind tables, then the records.
    const std::size_t dirStart = out.size();
    Put32(out, 0);
    Put16(out, 0);
    out.resize(dirStart + ddd::kDirectoryHeadSize + ddd::kSlotCount * ddd::kSlotSize, 0);
    std::map<std::uint16_t, std::size_t> tableAt;
    for (std::uint32_t slot = 0; slot < ddd::kSlotCount; ++slot) {
        const std::uint16_t kind = ddd::kSlotKinds[slot];
        // Creates an empty table for a kind nothing was added to, so every slot points at a table,
        // if only one with count 0.
        const auto& entries = tables_[kind];
        const std::size_t at = out.size();
        Set32(out,
              dirStart + ddd::kDirectoryHeadSize + slot * ddd::kSlotSize + ddd::kSlotOffsetField,
              static_cast<std::uint32_t>(at));
        Put32(out, static_cast<std::uint32_t>(2 + entries.size() * ddd::kEntrySize));
        Put16(out, Checked16(entries.size()));
        tableAt[kind] = out.size();
        // The entries are filled in by the second loop, because record offsets are known only once
        // all tables are in place.
        out.resize(out.size() + entries.size() * ddd::kEntrySize, 0);
    }
    offsets_.clear();
    for (std::uint32_t slot = 0; slot < ddd::kSlotCount; ++slot) {
        const std::uint16_t kind = ddd::kSlotKinds[slot];
        const auto& entries = tables_[kind];
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const Entry& e = entries[i];
            std::uint32_t offset = e.offset;
            // A record of this file has at least its length and key, six bytes, so no bytes means
            // an external entry.
            if (!e.bytes.empty()) {
                offset = static_cast<std::uint32_t>(out.size());
                // emplace keeps the first offset when a kind and key were added twice; both
                // records are still written.
                offsets_.emplace(std::make_pair(kind, e.key), offset);
                out.insert(out.end(), e.bytes.begin(), e.bytes.end());
            }
            const std::size_t at = tableAt[kind] + i * ddd::kEntrySize;
            out[at] = e.location;
            le::Store16(out.data() + at + ddd::kEntryKeyField, e.key);
            Set32(out, at + ddd::kEntryOffsetField, offset);
        }
    }
    return out;
}

std::uint32_t ModelWriter::OffsetOf(std::uint16_t kind, std::uint16_t key) const {
    // Before Build the map is empty, and external entries never enter it, so both give 0; no
    // record can lie at 0, where the header is.
    auto it = offsets_.find({kind, key});
    return it == offsets_.end() ? 0 : it->second;
}

// Returns the DIB alone; Bitmap::Encode puts the file header in front. For 2 x 2 the stride is (6
// + 3) & ~3 = 8, so the result is 40 + 16 = 56 bytes.
Bytes MakeDib(int width, int height, std::uint8_t shade) {
    // 24-bit bottom-up DIB: 40-byte info header, rows padded to four bytes.
    const int stride = (width * 3 + 3) & ~3;
    Bytes b;
    Put32(b, 40);
    Put32(b, static_cast<std::uint32_t>(width));
    Put32(b, static_cast<std::uint32_t>(height));
    Put16(b, 1);
    Put16(b, 24);
    Put32(b, 0);
    Put32(b, static_cast<std::uint32_t>(stride * height));
    for (int i = 0; i < 4; ++i)
        Put32(b, 0);
    b.resize(b.size() + static_cast<std::size_t>(stride * height), shade);
    return b;
}

bool WriteFile(const std::string& path, const Bytes& bytes) {
    // Binary mode keeps Windows from turning each 0A byte into 0D 0A. If the file cannot be
    // opened, the stream is in a failed state, the write does nothing and the result is false.
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(f);
}

}  // namespace modelgen
