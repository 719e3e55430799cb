// The model reader over files made by the model writer: header and version text, string forms,
// the chained base file, bounded reads of damaged files, and the opening rules for names.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/model/model_file.h"
#include "core/model/model_format.h"
#include "core/model/model_index.h"
#include "core/model/model_queries.h"
#include "core/model/model_records.h"
#include "ddm/shared/model_vocabulary.h"
#include "model_test_support.h"
#include "modelgen/model_writer.h"
#include "modelgen/sample_model.h"

using namespace modelgen;

namespace {

using Handle = ModelPtr;

Handle Open(const Bytes& model, const Bytes* base = nullptr) {
    return OpenInMemory(model, base);
}

ModelWriter Minimal() {
    ModelWriter w;
    w.modelName = "Test Model";
    return w;
}

std::u16string Take(WCHAR* text) {
    std::u16string s = text ? text : u"";
    Ddd_FreeBlock(text);
    return s;
}

TEST(ModelReader, VersionTextForms) {
    struct Case {
        const char* text;
        bool valid;
        DWORD packed;
    };
    const Case cases[] = {
        {"V:1:2:3", true, (1u << 24) + (2u << 16) + 3},
        {"VQ:2:1:1030", true, (2u << 24) + (1u << 16) + 1030},
        {"1:2:3", false, 0},      // the prefix ends at the first colon
        {"V123", false, 0},       // no colon
        {"V:256:0:0", false, 0},  // a above 255
        {"V:1:2:65536", false, 0},
        {"V:1:2", false, 0},
    };
    for (const auto& c : cases) {
        ModelWriter w = Minimal();
        w.versionText = c.text;
        Handle h = Open(w.Build());
        EXPECT_EQ(h != nullptr, c.valid) << c.text;
        if (h) {
            EXPECT_EQ(h->model->packedVersion, c.packed) << c.text;
        }
    }
}

TEST(ModelReader, FormatVersionIsBigEndian) {
    for (std::int32_t format : {0x400, 0x1600, 0x157F}) {
        ModelWriter w = Minimal();
        w.formatVersion = format;
        Handle h = Open(w.Build());
        ASSERT_TRUE(h);
        EXPECT_EQ(h->model->formatVersion, format);
    }
    // The reader adds the bytes as signed values: 00 00 15 FF is 0x1500 - 1.
    Bytes bytes = Minimal().Build();
    bytes[94] = 0x15;
    bytes[95] = 0xFF;
    Handle h = Open(bytes);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->model->formatVersion, 0x14FF);
}

TEST(ModelReader, HeaderRecordHoldsTheThreeNames) {
    ModelWriter w = Minimal();
    w.firstName = "First";
    w.versionText = "VQ:3:2:1";
    w.baseName = "BASE.DDD";
    const Bytes base = Minimal().Build();
    Handle h = Open(w.Build(), &base);
    ASSERT_TRUE(h);
    HeaderRecord* header = nullptr;
    ASSERT_EQ(Ddd_ReadHeader(h->model, &header), kDddOk);
    EXPECT_EQ(header->kind, ddd::kKindHeader);
    EXPECT_EQ(*header->firstName, u"First");
    EXPECT_EQ(*header->modelName, u"Test Model");
    EXPECT_EQ(*header->baseName, u"BASE.DDD");
    EXPECT_EQ(header->a, 3u);
    EXPECT_EQ(header->c, 1u);
    EXPECT_EQ(header->formatVersion, 0x1600);
    ModelRecord* record = header;
    EXPECT_EQ(Ddd_FreeRecord(&record, -1), kDddOk);
}

TEST(ModelReader, InlineStringsAreInvertedAnsi) {
    ModelWriter w = Minimal();
    w.SetStrings(ddd::kAttrModelString0, {Str::Inline("Caf\xE9 P 5000")});
    Handle h = Open(w.Build());
    ASSERT_TRUE(h);
    WCHAR* text = nullptr;
    ASSERT_EQ(Ddd_GetModelString(h->model, 0, &text), kDddOk);
    EXPECT_EQ(Take(text), u"Caf\u00e9 P 5000");
}

TEST(ModelReader, ResourceLookingBytesWithZeroNumbersAreInline) {
    // Last byte 0 but library 0, or too short: decoded inline (inverted) and cut at the zero.
    ModelWriter w = Minimal();
    const Bytes zeroLibrary = {static_cast<std::uint8_t>(~'A'), 0, 0, 5, 0, 0};
    const Bytes shortForm = {static_cast<std::uint8_t>(~'B'), 1, 0, 1, 0};
    w.SetAttribute(ddd::kAttrModelString0, {zeroLibrary});
    w.SetAttribute(ddd::kAttrModelString0 + 1, {shortForm});
    Handle h = Open(w.Build());
    ASSERT_TRUE(h);
    WCHAR* text = nullptr;
    ASSERT_EQ(Ddd_GetModelString(h->model, 0, &text), kDddOk);
    EXPECT_EQ(Take(text), u"A\u00ff\u00ff\u00fa\u00ff\u00ff");
    ASSERT_EQ(Ddd_GetModelString(h->model, 1, &text), kDddOk);
    EXPECT_EQ(Take(text).substr(0, 1), u"B");
}

TEST(ModelReader, MissingResourceLibraryGivesEmptyTextAndFailure) {
    ModelWriter w = Minimal();
    w.SetStrings(ddd::kAttrResourceLibraries, {Str::Inline("NOSUCH.DLL")});
    w.SetStrings(ddd::kAttrModelString0, {Str::Resource(1, 100)});
    w.SetStrings(ddd::kAttrModelString0 + 1, {Str::Inline("plain")});
    Handle h = Open(w.Build());
    ASSERT_TRUE(h);
    WCHAR* text = nullptr;
    EXPECT_EQ(Ddd_ReadAttributeString(h->model, ddd::kAttrModelString0, 0, &text), kDddNotFound);
    EXPECT_EQ(Take(text), u"");
    EXPECT_EQ(Ddd_ResourceStringsAvailable(h->model), 0);
    // Later resource strings stay unavailable; inline strings are unaffected.
    EXPECT_EQ(Ddd_ReadAttributeString(h->model, ddd::kAttrModelString0, 0, &text), kDddNotFound);
    Take(text);
    EXPECT_EQ(Ddd_ReadAttributeString(h->model, ddd::kAttrModelString0 + 1, 0, &text), kDddOk);
    EXPECT_EQ(Take(text), u"plain");
}

TEST(ModelReader, EmptyBaseNameLeavesBaseUnloadedAndCloseAnswersZero) {
    ModelHandle* h = Ddd_OpenModelFromMemory(nullptr, 0, nullptr, 0);
    EXPECT_EQ(h, nullptr);
    Bytes bytes = Minimal().Build();
    h = Ddd_OpenModelFromMemory(bytes.data(), static_cast<DWORD>(bytes.size()), nullptr, 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->base->loaded, 0);
    EXPECT_EQ(Ddd_CloseModel(h), 0);
}

TEST(ModelReader, BaseNameMustBeABareFileName) {
    for (const char* name : {"..\\evil.DDD", "sub/base.DDD", "C:base.DDD", ".."}) {
        ModelWriter w = Minimal();
        w.baseName = name;
        const Bytes base = Minimal().Build();
        EXPECT_FALSE(Open(w.Build(), &base)) << name;
    }
}

TEST(ModelReader, SampleChainsToItsBaseFile) {
    const SampleModel s = BuildSampleModel();
    ModelHandle* h = Ddd_OpenModelFromMemory(s.model.data(), static_cast<DWORD>(s.model.size()),
                                             s.base.data(), static_cast<DWORD>(s.base.size()));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->model->role, 2);
    EXPECT_EQ(h->base->role, 1);
    EXPECT_EQ(h->base->cache, h->model->cache);
    // A device font whose entry has location 1 is read from the base file.
    ModelRecord* font = nullptr;
    ASSERT_EQ(Ddd_GetRecordByKey(1, h->model, h->base, ddd::kKindDeviceFont, 1, 0, &font), kDddOk);
    EXPECT_EQ(font->file, h->base);
    EXPECT_EQ(font->location, 1);
    EXPECT_EQ(*Ddd_GetRecordName(font), u"Courier");
    Ddd_FreeRecord(&font, -1);
    EXPECT_EQ(Ddd_CloseModel(h), 1);
    // Without its base file the sample does not open.
    EXPECT_FALSE(Open(s.model));
}

TEST(ModelReader, EveryTruncationFailsCleanly) {
    const SampleModel s = BuildSampleModel();
    for (std::size_t cut = 0; cut < s.model.size(); cut += 5) {
        Bytes part(s.model.begin(), s.model.begin() + static_cast<long>(cut));
        Handle h = Open(part, &s.base);
        if (!h) continue;
        // The header survived; every record query must still stay inside the copy.
        for (WORD kind = ddd::kFirstFileKind; kind <= ddd::kLastFileKind; ++kind) {
            const WORD count = Ddd_CountRecords(h->model, kind);
            for (WORD n = 1; n <= count + 1; ++n) {
                ModelRecord* r = nullptr;
                const int result = Ddd_GetRecordByIndex(1, h->model, h->base, kind, n, &r);
                ASSERT_EQ(result == kDddOk, r != nullptr);
                Ddd_FreeRecord(&r, -1);
            }
        }
    }
}

// Lookups take a feature's items by position in the model file's item table or by key in the
// directory of the file holding the feature; a model where the two can name different records
// is refused at open.
TEST(ModelReader, ItemKeysMustNameTheirPositions) {
    const auto item = [](const char* name) {
        Item it;
        it.name = Str::Inline(name);
        it.value = Value::U16(0);
        return it;
    };
    struct Case {
        const char* what;
        std::vector<std::pair<std::uint16_t, std::uint16_t>> items;  // kind, key in table order
        bool opens;
    };
    const Case cases[] = {
        {"keys at their positions", {{ddd::kKindItem, 1}, {ddd::kKindItem, 2}}, true},
        {"keys swapped", {{ddd::kKindItem, 2}, {ddd::kKindItem, 1}}, false},
        {"a key skipped", {{ddd::kKindDeviceItem, 1}, {ddd::kKindDeviceItem, 3}}, false},
        {"a key twice", {{ddd::kKindItem, 1}, {ddd::kKindItem, 1}}, false},
    };
    for (const Case& c : cases) {
        ModelWriter w = Minimal();
        for (const auto& [kind, key] : c.items)
            w.Add(kind, key, item("x"));
        EXPECT_EQ(static_cast<bool>(Open(w.Build())), c.opens) << c.what;
    }

    // A feature of the base file lists item 1, which is the base file's own first item, while
    // position 1 of the model file's table holds another item: refused. The sample's base
    // items are entries of the model file's table at their positions: accepted.
    ModelWriter base = Minimal();
    base.ownLocation = ddd::kLocationBase;
    Feature f;
    f.items = {1};
    base.Add(ddd::kKindFeature, 0x0300, f);
    base.Add(ddd::kKindItem, 1, item("base"));
    const Bytes baseBytes = base.Build();
    ModelWriter model = Minimal();
    model.baseName = "BASE.DDD";
    model.AddExternal(ddd::kKindFeature, 0x0300, base.OffsetOf(ddd::kKindFeature, 0x0300));
    model.Add(ddd::kKindItem, 1, item("model"));
    EXPECT_FALSE(Open(model.Build(), &baseBytes));
    const SampleModel s = BuildSampleModel();
    EXPECT_TRUE(Open(s.model, &s.base));
}

// A file above the limit is refused before its bytes are taken; one at the limit opens.
TEST(ModelReader, FilesAboveTheSizeLimitAreRefused) {
    ModelWriter w = Minimal();
    w.baseName = "BASE.DDD";
    Bytes model = w.Build();
    Bytes base = Minimal().Build();
    EXPECT_TRUE(Open(model, &base));
    for (Bytes* file : {&model, &base}) {
        const std::size_t length = file->size();
        file->resize(ddd::kMaxFileBytes);
        EXPECT_TRUE(Open(model, &base));
        file->push_back(0);
        EXPECT_FALSE(Open(model, &base));
        file->resize(length);
    }
}

TEST(ModelReader, OpenChecksTheDataFileExtension) {
    struct Case {
        const char16_t* path;
        int result;
    };
    // None of these files exist: a good extension fails later, at loading, with the same 1.
    ModelHandle handle;
    for (const Case& c : {Case{u"C:\\x\\MODEL.dd", 1}, Case{u"C:\\x\\MODEL", 1},
                          Case{u"C:\\x\\MODEL.ddd.bak", 1}}) {
        EXPECT_EQ(Ddd_OpenModelFiles(&handle, c.path), c.result);
    }
}

// A kind table out of key order finds each key's first entry in table order, and no entry for a
// key it does not hold, however its keys are laid out: a few keys differing in either byte, a few
// hundred in scattered order, keys that all land on one slot of the key table, and more keys than
// that table takes.
TEST(ModelReader, KeysOfATableOutOfOrderFindTheirFirstEntry) {
    std::vector<WORD> few = {0x0102, 0x0201, 0x0001, 0x0102, 0xFFFF,
                             0x0100, 0x0001, 0x0201, 0x00FF};
    std::vector<WORD> scattered, colliding, many;
    for (DWORD i = 0; i < 300; ++i)
        scattered.push_back(static_cast<WORD>((i * 7919u) % 613u * 97u));  // repeats past 613
    // Keys whose multiplicative hash shares its top 7 bits: one slot of a 128-slot table.
    for (DWORD key = 0; key <= 0xFFFF && colliding.size() < 60; ++key) {
        if ((key * 0x9E3779B1u) >> 25 == 5)
            colliding.insert(colliding.begin(), static_cast<WORD>(key));
    }
    for (DWORD i = 0; i < 9000; ++i)
        many.push_back(static_cast<WORD>(0xFFFF - (i * 40503u) % 9001u));
    for (const std::vector<WORD>* keys : {&few, &scattered, &colliding, &many}) {
        ModelWriter w = Minimal();
        for (WORD key : *keys)
            w.Add(ddd::kKindPaper, key, Bytes{1});
        const Bytes bytes = w.Build();
        mdl::ModelIndex index;
        index.Build(bytes.data(), static_cast<DWORD>(bytes.size()));
        std::vector<WORD> first(0x10000, 0);  // 1-based position of each key's first entry
        for (std::size_t i = keys->size(); i-- > 0;)
            first[(*keys)[i]] = static_cast<WORD>(i + 1);
        int wrong = 0;
        for (DWORD key = 0; key <= 0xFFFF; ++key) {
            mdl::DirectoryEntry entry;
            const int result = index.ByKey(ddd::kKindPaper, static_cast<WORD>(key), &entry);
            const bool right = first[key]
                                   ? result == 0 && entry.number == first[key] && entry.key == key
                                   : result == 2;
            if (!right && ++wrong <= 3) ADD_FAILURE() << keys->size() << " keys, key " << key;
        }
        EXPECT_EQ(wrong, 0) << keys->size() << " keys";
    }
}

}  // namespace
