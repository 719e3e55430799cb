// Writer of printer model data files ("DDD"): builds the header, the 42 attributes, the record
// directory and records of every kind from a description. Our sample model and the reader's
// tests (including damaged and hostile files) are made with it; the driver never writes models.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/model/model_format.h"
#include "ddm/shared/model_vocabulary.h"

namespace modelgen {

using Bytes = std::vector<std::uint8_t>;

// A stored string: inline ANSI text (written bit-inverted with its terminator) or a reference
// to string `id` of resource library `library`.
struct Str {
    std::string text;
    std::uint16_t library = 0;
    std::uint16_t id = 0;
    static Str Inline(std::string t) { return Str{std::move(t), 0, 0}; }
    static Str Resource(std::uint16_t lib, std::uint16_t sid) { return Str{{}, lib, sid}; }
    bool empty() const { return text.empty() && library == 0 && id == 0; }
};

// A typed value: value type and payload; `storedSize` overrides the size field when set.
struct Value {
    std::uint8_t type = 0;
    Bytes payload;
    int storedSize = -1;
    Str text;  // the string of a text value
    static Value Of(std::uint8_t t, Bytes p) {
        Value v;
        v.type = t;
        v.payload = std::move(p);
        return v;
    }
    static Value None() { return Value{}; }
    static Value Flag(bool v) { return Of(ddd::kTypeFlag32, {std::uint8_t(v ? 1 : 0)}); }
    static Value U16(std::uint16_t v, std::uint8_t type = ddd::kTypeUint16);
    static Value I32(std::int32_t v, std::uint8_t type = ddd::kTypeLong32);
    static Value U32(std::uint32_t v, std::uint8_t type = ddd::kTypeUint32);
    static Value Byte(std::uint8_t v) { return Of(ddd::kTypeByte, {v}); }
    static Value Float(float v);
    static Value Text(Str s);
    static Value ListRef(std::uint16_t arrayNumber);  // type 128
};

struct Term {
    std::uint8_t op = 1;
    std::uint16_t ddmid = 0;
    Value value;
};
struct Condition {
    Term term;
    std::uint8_t connector = 0;
};

// Little-endian byte builder with the list and field forms of the file.
class Body {
  public:
    Body& U8(std::uint8_t v);
    Body& U16(std::uint16_t v);
    Body& U32(std::uint32_t v);
    Body& I16(std::int16_t v) { return U16(static_cast<std::uint16_t>(v)); }
    Body& Raw(const Bytes& b);
    Body& String(const Str& s);
    Body& TypedValue(const Value& v);
    Body& TermField(const Term& t);
    Body& ConditionField(const Condition& c);
    // Lists: u32 byte length of what follows, u16 count, elements.
    Body& KeyList(const std::vector<std::uint16_t>& keys);
    Body& TermList(const std::vector<Term>& terms);
    Body& ConditionList(const std::vector<Condition>& conds);
    Body& StringList(const std::vector<Str>& strings);
    Body& TripleList(const std::vector<std::array<std::uint16_t, 3>>& triples);
    Body& ValueList(const std::vector<Value>& values);
    // Face-name list of device fonts: u16 count, the byte counts, then the bodies.
    Body& FaceNameList(const std::vector<Str>& names);
    const Bytes& bytes() const { return bytes_; }

  private:
    Body& List(std::uint16_t count, const Bytes& elements);
    Bytes bytes_;
};

Bytes EncodeString(const Str& s);  // the n bytes of a string field, without the count

// Record descriptions of the kinds the sample model and the tests use most; `Encode` writes
// the fields after the key for the given format version.
struct Feature {
    Str name;
    std::uint8_t style = 0;
    std::uint16_t defaultItem = 1;
    std::uint16_t rangeKey = 0;
    std::vector<std::uint16_t> items, rulesA, rulesB;
    std::uint16_t pictureKey = 0;
    Str second;
    Bytes Encode(std::int32_t format) const;
};
struct Item {
    Str name;
    std::uint16_t refKind = 0, refKey = 0, rangeKey = 0;
    std::vector<std::uint16_t> rulesA, rulesB;
    Value value;
    std::uint16_t pictureKey = 0;
    Bytes Encode(std::int32_t format) const;
};
struct Tray {
    Str name;
    std::uint16_t sizeKey = 0, reserved = 0;
    std::vector<std::uint16_t> papers, usage;
    std::uint8_t extra = 0;
    Str second;
    Bytes Encode(std::int32_t format) const;
};
struct Paper {
    Str name;
    std::uint8_t extra = 0;
    std::uint16_t sizeKey = 0, printableKey = 0, marginKey = 0, v1 = 0, v2 = 0;
    std::uint8_t extra2 = 0;
    std::uint16_t fourthKey = 0, flags = 0;
    Bytes Encode(std::int32_t format) const;
};
struct Rule {
    Term trigger;
    std::uint16_t flags = 0;
    Str message;
    std::vector<Condition> conditions;
    std::vector<Term> actions;
    Bytes Encode(std::int32_t format) const;
};
struct PjlCommand {
    std::uint16_t ddmid = 0;
    std::vector<Condition> conditions;
    Str command, fixedValue;
    std::uint16_t flags = 0;
    Bytes Encode(std::int32_t format) const;
};
struct DeviceFont {
    Str name, second;
    std::vector<Str> facesA, facesB;
    Bytes skipped, metrics;
    std::uint16_t flags = 0;
    std::vector<Value> values;
    Bytes Encode(std::int32_t format) const;
};
struct Bitmap {
    std::uint8_t type = 1;
    std::uint16_t v1 = 0, v2 = 0;
    Bytes dib;  // info header, colour table and bits; the writer adds the 14-byte file header
    Bytes Encode(std::int32_t format) const;
};
struct SizePair {
    std::int16_t w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    Bytes Encode(std::int32_t format) const;
};
struct Media {
    Str name;
    std::uint8_t flag = 0;
    Str second;
    Bytes Encode(std::int32_t format) const;
};
struct ValueArray {
    std::uint16_t reserved = 0;
    std::uint8_t type = ddd::kTypeUint16;
    std::uint16_t elementSize = 2;
    std::vector<Bytes> elements;
    Bytes Encode(std::int32_t format) const;
};
struct Preset {
    Str name;
    std::vector<std::pair<std::uint16_t, Value>> settings;
    Bytes Encode(std::int32_t format) const;
};
struct DeviceQuery {
    std::uint16_t target = 3, ddmid = 0;
    std::uint8_t type = ddd::kTypeUint16;
    std::uint16_t size = 2;
    std::uint8_t method = 1;
    std::uint16_t flags = 0, parameter = 0;
    std::vector<Str> names;
    std::vector<Value> values;
    Bytes Encode(std::int32_t format) const;
};
struct Picture {
    std::vector<Condition> conditions;
    std::uint16_t v1 = 0, v2 = 0, bitmapKey = 0;
    Bytes Encode(std::int32_t format) const;
};
struct DataBlock {
    std::vector<Condition> conditions;
    std::uint8_t a = 0, b = 0;
    Bytes data;
    Bytes Encode(std::int32_t format) const;
};
struct ItemPicture {
    Bytes data;
    Bytes Encode(std::int32_t format) const;
};
struct TrayMap {
    std::vector<Condition> conditions;
    std::vector<std::array<std::uint16_t, 3>> triples;
    Bytes Encode(std::int32_t format) const;
};

// One model data file. Attributes default to one zero element (fixed counts) or no elements
// (stored counts). Records keep the order they were added in, inside each kind table.
class ModelWriter {
  public:
    std::string firstName = "DDD";
    std::string versionText = "V:1:0:0";
    std::int32_t formatVersion = 0x1600;
    std::string modelName;
    std::string baseName;
    // Location byte of this file's own records in its directory: 2 in a model file, 1 in a
    // base file (whose directory uses the same meaning).
    std::uint8_t ownLocation = ddd::kLocationModel;

    // Elements of an attribute, each as its raw bytes (a string element is its field bytes).
    void SetAttribute(std::uint16_t id, std::vector<Bytes> elements);
    void SetNumber(std::uint16_t id, std::uint32_t value);
    void SetStrings(std::uint16_t id, const std::vector<Str>& strings);
    void SetArray(std::uint16_t id, const std::vector<std::uint32_t>& values);

    // A record in this file; its bytes are the u32, the key and `body`.
    void Add(std::uint16_t kind, std::uint16_t key, const Bytes& body);
    template <class R>
    void Add(std::uint16_t kind, std::uint16_t key, const R& record) {
        Add(kind, key, record.Encode(formatVersion));
    }
    // A directory entry naming a record of another file (the base file) at an offset.
    void AddExternal(std::uint16_t kind, std::uint16_t key, std::uint32_t offset,
                     std::uint8_t location = ddd::kLocationBase);

    Bytes Build();
    // Absolute offset of a record of this file after Build (0 when unknown).
    std::uint32_t OffsetOf(std::uint16_t kind, std::uint16_t key) const;

  private:
    struct Entry {
        std::uint16_t key;
        std::uint8_t location;
        std::uint32_t offset;  // external entries
        Bytes bytes;           // own records
    };
    std::map<std::uint16_t, std::vector<Bytes>> attributes_;
    std::map<std::uint16_t, std::vector<Entry>> tables_;
    std::map<std::pair<std::uint16_t, std::uint16_t>, std::uint32_t> offsets_;
};

// Bytes of the 14-byte file header plus DIB for a small bitmap; a helper for samples.
Bytes MakeDib(int width, int height, std::uint8_t shade);

bool WriteFile(const std::string& path, const Bytes& bytes);

}  // namespace modelgen
