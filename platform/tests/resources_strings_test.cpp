// A compiled resource container loaded as a data file: LoadStringW's copy, truncation and
// pointer forms, the find calls with their errors, and damaged containers refused whole.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <windows.h>

#include "build_paths.h"
#include "machine_test.h"
#include "plat/library.h"
#include "plat/machine.h"
#include "plat/resource_container.h"

namespace {

// Reads the whole file as raw bytes. A file that can't be opened gives an empty vector, which the
// size check in SetUp turns into a failure.
std::vector<uint8_t> ReadHost(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Each test starts with the sample container in memory and loaded as module_. Tests that need a
// damaged or changed container alter a copy, so sample_ stays the sound reference.
class ResourceStrings : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        sample_ = ReadHost(VQ_SAMPLE_RESOURCES);
        // The tests below read the first entry, right behind the header, without checking bounds,
        // so a missing or stub sample has to stop here.
        ASSERT_GT(sample_.size(), plat::rsrc::kHeaderSize);
        module_ = LoadBytes(u"C:\\res\\sample.xrs", sample_);
        ASSERT_NE(module_, nullptr) << GetLastError();
    }
    // Writes the bytes into the machine root and loads them as a data file.
    HMODULE LoadBytes(const std::u16string& path, const std::vector<uint8_t>& bytes,
                      DWORD flags = LOAD_LIBRARY_AS_DATAFILE) {
        std::string host;
        DWORD error = 0;
        EXPECT_TRUE(plat::MapPath(path, &host, &error));
        std::filesystem::create_directories(std::filesystem::path(host).parent_path());
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the load below opens the file. Truncation matters where a path is used again: no
        // tail of a longer earlier file remains.
        std::ofstream(host, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return LoadLibraryExW(path.c_str(), nullptr, flags);
    }
    std::vector<uint8_t> sample_;
    HMODULE module_ = nullptr;
};

TEST_F(ResourceStrings, CopiesAtMostCountMinusOneAndAnswersTheLength) {
    // The count includes the terminator: with 6 "Hello" fits whole, with 5 it becomes "Hell" and
    // the answer is 4, with 1 only the terminator is written. Strings lie in blocks of 16, block
    // id / 16 + 1 and slot id % 16, so 15 is the last slot of block 1, 16 the first of block 2,
    // and 300 is slot 12 of block 19.
    struct Case {
        UINT id;
        int count;
        const char16_t* text;
        int answer;
    } cases[] = {
        {1, 64, u"Hello", 5},
        {1, 6, u"Hello", 5},
        {1, 5, u"Hell", 4},
        {1, 2, u"H", 1},
        {1, 1, u"", 0},
        {2, 64, u"", 0},  // present but empty
        {3, 64, u"", 0},  // missing inside a stored block
        {15, 64, u"last of block 1", 15},
        {16, 64, u"first of block 2", 16},
        {300, 64, u"Tab\there \"quoted\" back\\slash \u00e9A Gr\u00fc\u00dfe", 37},
        {65535, 64, u"highest id", 10},
        {999, 64, u"", 0},           // no such block
        {0x10001, 64, u"Hello", 5},  // only the low word of the id counts
    };
    for (const Case& c : cases) {
        // The buffer is longer than the largest count, 64, so the cell just past the permitted
        // range exists and still holds '#' unless the call overran it.
        std::u16string buffer(80, u'#');
        EXPECT_EQ(LoadStringW(module_, c.id, buffer.data(), c.count), c.answer) << c.id;
        // Building the string from c_str() stops at the first terminator, so a call that forgot to
        // write one would leave '#' characters in the comparison.
        EXPECT_EQ(std::u16string(buffer.c_str()), c.text) << c.id << "/" << c.count;
        EXPECT_EQ(buffer[static_cast<size_t>(c.count)], u'#') << "wrote past the buffer";
    }
}

TEST_F(ResourceStrings, CountZeroAnswersAPointerToTheStoredText) {
    const WCHAR* text = nullptr;
    // With a count of 0 the buffer argument is the address of a pointer to be filled in, hence the
    // cast of &text.
    EXPECT_EQ(LoadStringW(module_, 16, reinterpret_cast<LPWSTR>(&text), 0), 16);
    ASSERT_NE(text, nullptr);
    // The stored text is preceded by its length and has no terminator of its own, so the answered
    // length must bound the read.
    EXPECT_EQ(std::u16string(text, 16), u"first of block 2");
    const WCHAR* again = nullptr;
    LoadStringW(module_, 16, reinterpret_cast<LPWSTR>(&again), 0);
    EXPECT_EQ(again, text);  // the module's own bytes, not a copy

    // A missing string answers 0 in the pointer form too.
    EXPECT_EQ(LoadStringW(module_, 3, reinterpret_cast<LPWSTR>(&text), 0), 0);
    EXPECT_EQ(LoadStringW(module_, 1, nullptr, 10), 0);
    // A negative count must not be taken for the pointer form or for a huge buffer: the marker in
    // the first cell shows that nothing was written.
    WCHAR buffer[4] = {u'#'};
    EXPECT_EQ(LoadStringW(module_, 1, buffer, -1), 0);
    EXPECT_EQ(buffer[0], u'#');
}

TEST_F(ResourceStrings, FindsRawDataAndLanguagesAndAnswersTheFindErrors) {
    // FindResourceW takes the name before the type, so this is name 6 of type 260. FindResourceExW
    // below takes the type first.
    HRSRC found = FindResourceW(module_, MAKEINTRESOURCEW(6), MAKEINTRESOURCEW(260));
    ASSERT_NE(found, nullptr);
    ASSERT_EQ(SizeofResource(module_, found), 10u);
    // The data is seven letters and the bytes 0, 1, 2. The zero inside it rules out a string
    // comparison.
    EXPECT_EQ(std::memcmp(LockResource(LoadResource(module_, found)), "RAWDATA\0\1\2", 10), 0);
    EXPECT_NE(FindResourceW(module_, MAKEINTRESOURCEW(7), RT_RCDATA), nullptr);

    // The string table's block 1 exists neutral and German; LoadStringW takes the neutral one.
    HRSRC german = FindResourceExW(module_, RT_STRING, MAKEINTRESOURCEW(1), 0x407);
    ASSERT_NE(german, nullptr);
    // A block is a run of 16 strings, each a 16-bit length and then its UTF-16 units. The absent
    // id 0 takes only its two length bytes, so the length of id 1 is at byte 2 and its text at
    // byte 4, five units or 10 bytes.
    const auto* block = static_cast<const uint8_t*>(LockResource(LoadResource(module_, german)));
    EXPECT_EQ(block[0] | block[1] << 8, 0);  // id 0 absent
    EXPECT_EQ(block[2] | block[3] << 8, 5);  // id 1 "Hallo"
    EXPECT_EQ(std::memcmp(block + 4, u"Hallo", 10), 0);

    // The rows fail one level deeper each time: no such type, a known type without the name (by
    // number, then by text), and a known name without the language. The last shows that an
    // explicitly requested language is not replaced by the neutral entry.
    struct Case {
        LPCWSTR type;
        LPCWSTR name;
        WORD language;
        DWORD error;
    } cases[] = {
        {MAKEINTRESOURCEW(999), MAKEINTRESOURCEW(6), 0, ERROR_RESOURCE_TYPE_NOT_FOUND},
        {MAKEINTRESOURCEW(260), MAKEINTRESOURCEW(99), 0, ERROR_RESOURCE_NAME_NOT_FOUND},
        {MAKEINTRESOURCEW(260), u"NAMED", 0, ERROR_RESOURCE_NAME_NOT_FOUND},
        {RT_STRING, MAKEINTRESOURCEW(1), 0x409, ERROR_RESOURCE_LANG_NOT_FOUND},
    };
    for (const Case& c : cases) {
        // Cleared for each row, so that an error left by the row before can't pass for this one's.
        SetLastError(0);
        EXPECT_EQ(FindResourceExW(module_, c.type, c.name, c.language), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
    }
    // A resource handle is only good with its own module.
    EXPECT_EQ(SizeofResource(GetModuleHandleW(nullptr), found), 0u);
    // The address of a local variable is no handle the module gave out, so it must be refused.
    EXPECT_EQ(LoadResource(module_, reinterpret_cast<HRSRC>(&found)), nullptr);
}

// A resource other than a string block is read from the file at its first load: a file put
// in the module's place leaves it as loaded, one cut short under it refuses it, and the texts,
// read with the module, answer either way.
TEST_F(ResourceStrings, ResourcesReadLaterComeFromTheFileAsLoaded) {
    // Answers the seven letters of the raw data, or an empty string when the find or the load
    // fails. The first call for a module is also its first load of this resource, so it must come
    // after the file has been changed.
    auto raw = [](HMODULE module) -> std::string {
        HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(6), MAKEINTRESOURCEW(260));
        const void* bytes = found ? LockResource(LoadResource(module, found)) : nullptr;
        return bytes ? std::string(static_cast<const char*>(bytes), 7) : std::string();
    };
    auto text = [](HMODULE module) {
        WCHAR buffer[16] = {};
        return std::u16string(buffer, static_cast<size_t>(LoadStringW(module, 1, buffer, 16)));
    };
    const std::u16string expectedText = text(module_);
    // Without this, two failed loads would compare equal as empty strings below.
    ASSERT_FALSE(expectedText.empty());
    std::string host;
    DWORD error = 0;

    HMODULE replaced = LoadBytes(u"C:\\res\\replaced.xrs", sample_);
    ASSERT_NE(replaced, nullptr);
    ASSERT_TRUE(plat::MapPath(u"C:\\res\\replaced.xrs", &host, &error));
    // The replacement has the same length and layout, so it is itself a sound container. A load
    // that went back to the path would succeed and answer "OTHERS!".
    std::vector<uint8_t> other = sample_;
    std::string_view rawData = "RAWDATA";
    auto at = std::search(other.begin(), other.end(), rawData.begin(), rawData.end());
    ASSERT_NE(at, other.end());
    std::copy_n("OTHERS!", 7, at);
    std::ofstream(host + ".new", std::ios::binary)
        .write(reinterpret_cast<const char*>(other.data()),
               static_cast<std::streamsize>(other.size()));
    // The rename puts a different file under the name and leaves the loaded one's bytes alone.
    // Writing over the path directly would have changed the loaded file itself.
    std::filesystem::rename(host + ".new", host);
    EXPECT_EQ(raw(replaced), "RAWDATA");
    EXPECT_EQ(text(replaced), expectedText);
    FreeLibrary(replaced);

    HMODULE cut = LoadBytes(u"C:\\res\\cut.xrs", sample_);
    ASSERT_NE(cut, nullptr);
    ASSERT_TRUE(plat::MapPath(u"C:\\res\\cut.xrs", &host, &error));
    // This shortens the loaded file itself, unlike the rename above: only the header remains, and
    // the raw data lies past the new end.
    std::filesystem::resize_file(host, plat::rsrc::kHeaderSize);
    SetLastError(0);
    EXPECT_EQ(raw(cut), "");
    EXPECT_EQ(GetLastError(), DWORD{ERROR_RESOURCE_DATA_NOT_FOUND});
    EXPECT_EQ(text(cut), expectedText);
    FreeLibrary(cut);
}

TEST_F(ResourceStrings, AContainerIsADataFileOnlyAndOneHandlePerFile) {
    for (DWORD flags : {DWORD{DONT_RESOLVE_DLL_REFERENCES | LOAD_WITH_ALTERED_SEARCH_PATH},
                        DWORD{LOAD_LIBRARY_AS_IMAGE_RESOURCE}}) {
        // The path differs from the loaded one in case only and still names the same file. Each
        // successful load counts, so each needs its own FreeLibrary to leave module_ with just the
        // reference from SetUp.
        HMODULE again = LoadLibraryExW(u"c:\\RES\\Sample.XRS", nullptr, flags);
        EXPECT_EQ(again, module_);
        EXPECT_TRUE(FreeLibrary(again));
    }
    SetLastError(0);
    // A plain load asks for an executable module and is refused, although the container is already
    // loaded as data.
    EXPECT_EQ(LoadLibraryW(u"C:\\res\\sample.xrs"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD{ERROR_BAD_EXE_FORMAT});
    EXPECT_EQ(GetProcAddress(module_, "anything"), nullptr);
    // This gives up the reference from SetUp, the last one, after which the handle must answer
    // nothing.
    EXPECT_TRUE(FreeLibrary(module_));
    WCHAR text[8];
    EXPECT_EQ(LoadStringW(module_, 1, text, 8), 0);  // freed
}

// Offsets into the sample: its first entry is string block 1 (types sort first by number).
constexpr size_t kEntry0 = plat::rsrc::kHeaderSize;

// Overwrites four bytes in place, lowest first: 0x10000 becomes 00 00 01 00. The vector must
// already reach at + 4.
void Put32(std::vector<uint8_t>* b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        (*b)[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
    // The top byte is widened to unsigned first, since shifting a promoted int by 24 could reach
    // its sign bit.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

TEST_F(ResourceStrings, DamagedContainersAreRefusedWhole) {
    using namespace plat::rsrc;
    // Taken from the sound sample, so that each damage function can aim at the first entry's data
    // or shift its size by a little.
    const uint32_t data0 = Get32(sample_, kEntry0 + kOffDataOffset);
    const uint32_t size0 = Get32(sample_, kEntry0 + kOffDataSize);
    struct Case {
        const char* what;
        void (*damage)(std::vector<uint8_t>*, uint32_t data0, uint32_t size0);
    } cases[] = {
        {"empty", [](auto* b, uint32_t, uint32_t) { b->clear(); }},
        {"magic only", [](auto* b, uint32_t, uint32_t) { b->resize(4); }},
        {"header cut", [](auto* b, uint32_t, uint32_t) { b->resize(15); }},
        {"table cut", [](auto* b, uint32_t, uint32_t) { b->resize(kHeaderSize + 30); }},
        {"last byte cut", [](auto* b, uint32_t, uint32_t) { b->pop_back(); }},
        {"magic", [](auto* b, uint32_t, uint32_t) { (*b)[0] = 'X'; }},
        {"version", [](auto* b, uint32_t, uint32_t) { (*b)[kOffVersion] = 2; }},
        {"header size", [](auto* b, uint32_t, uint32_t) { (*b)[kOffHeaderSize] = 20; }},
        {"count huge", [](auto* b, uint32_t, uint32_t) { Put32(b, kOffEntryCount, ~0u); }},
        {"count past table",
         [](auto* b, uint32_t, uint32_t) { Put32(b, kOffEntryCount, kMaxEntries); }},
        {"total huge", [](auto* b, uint32_t, uint32_t) { Put32(b, kOffTotalSize, ~0u); }},
        {"total tiny", [](auto* b, uint32_t, uint32_t) { Put32(b, kOffTotalSize, 8); }},
        {"type 0", [](auto* b, uint32_t, uint32_t) { Put32(b, kEntry0 + kOffType, 0); }},
        {"type wide", [](auto* b, uint32_t, uint32_t) { Put32(b, kEntry0 + kOffType, 0x10000); }},
        {"name beyond end",
         [](auto* b, uint32_t, uint32_t) {
             // The flag marks the field as the offset of a stored name instead of a number. This
             // offset equals the file's size, so it points just past the last byte.
             Put32(b, kEntry0 + kOffName, kNameFlag | static_cast<uint32_t>(b->size()));
         }},
        {"name odd",
         [](auto* b, uint32_t d, uint32_t) { Put32(b, kEntry0 + kOffName, kNameFlag | (d + 1)); }},
        {"name long",
         [](auto* b, uint32_t d, uint32_t) {
             // Type 10 makes the entry something other than a string block, so the rule that those
             // can't be named, tried in the next row, does not decide this one. The name then
             // claims 0xFFFF units.
             Put32(b, kEntry0 + kOffType, 10);
             Put32(b, kEntry0 + kOffName, kNameFlag | d);
             (*b)[d] = 0xFF;
             (*b)[d + 1] = 0xFF;
         }},
        {"string block named",
         [](auto* b, uint32_t d, uint32_t) {
             // Points the name at the block's own data and gives its length word a low byte of 1,
             // so the name isn't empty.
             Put32(b, kEntry0 + kOffName, kNameFlag | d);
             (*b)[d] = 1;
         }},
        {"reserved", [](auto* b, uint32_t, uint32_t) { (*b)[kEntry0 + kOffReserved] = 1; }},
        {"data misaligned",
         [](auto* b, uint32_t d, uint32_t) { Put32(b, kEntry0 + kOffDataOffset, d + 2); }},
        {"data inside table",
         [](auto* b, uint32_t, uint32_t) { Put32(b, kEntry0 + kOffDataOffset, kHeaderSize); }},
        {"data offset huge",
         [](auto* b, uint32_t, uint32_t) { Put32(b, kEntry0 + kOffDataOffset, 0xFFFFFFFC); }},
        {"data size huge",
         [](auto* b, uint32_t, uint32_t) { Put32(b, kEntry0 + kOffDataSize, ~0u); }},
        {"string length beyond block", [](auto* b, uint32_t d, uint32_t) { (*b)[d + 1] = 0xFF; }},
        {"string block short",
         [](auto* b, uint32_t, uint32_t s) { Put32(b, kEntry0 + kOffDataSize, s - 2); }},
        {"string block long",
         [](auto* b, uint32_t, uint32_t s) { Put32(b, kEntry0 + kOffDataSize, s + 2); }},
    };
    for (const Case& c : cases) {
        // A fresh copy for each row, so one kind of damage never hides behind another.
        std::vector<uint8_t> bytes = sample_;
        c.damage(&bytes, data0, size0);
        SetLastError(0);
        EXPECT_EQ(LoadBytes(u"C:\\res\\damaged.xrs", bytes), nullptr) << c.what;
        EXPECT_EQ(GetLastError(), DWORD{ERROR_BAD_EXE_FORMAT}) << c.what;
    }

    // The smallest sound container: a header and nothing else.
    std::vector<uint8_t> empty(sample_.begin(), sample_.begin() + kHeaderSize);
    // The copied header still describes the full sample, so the count and the total size must be
    // brought into line with a file that ends after the header.
    Put32(&empty, kOffEntryCount, 0);
    Put32(&empty, kOffTotalSize, kHeaderSize);
    HMODULE module = LoadBytes(u"C:\\res\\empty.xrs", empty);
    ASSERT_NE(module, nullptr);
    WCHAR text[8];
    EXPECT_EQ(LoadStringW(module, 1, text, 8), 0);
    EXPECT_EQ(FindResourceW(module, MAKEINTRESOURCEW(1), RT_RCDATA), nullptr);
}

// Random damage must never crash or read outside the file; whatever loads answers calmly.
TEST_F(ResourceStrings, RandomDamageNeverCrashes) {
    // The fixed seed gives the same damage in every run, so a failing round can be repeated.
    std::mt19937 random(20261214);
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> bytes = sample_;
        // One to four bytes are overwritten. A new byte may equal the old one, so a round can
        // leave the container sound, and loading is then right.
        int flips = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < flips; ++i)
            bytes[random() % bytes.size()] = static_cast<uint8_t>(random());
        // About one round in four is also cut short, possibly to nothing. This comes after the
        // overwriting, whose modulo needs a size above zero.
        if (random() % 4 == 0) bytes.resize(random() % bytes.size());
        // A path of its own keeps each round clear of files and modules from earlier ones.
        std::u16string path = u"C:\\fuzz\\" + plat::FromUtf8(std::to_string(round)) + u".xrs";
        HMODULE module = LoadBytes(path, bytes);
        if (!module) continue;
        WCHAR text[16];
        // The ids cover both sides of a block boundary and both ends of the range. The answers are
        // ignored, since damaged text may be anything.
        for (UINT id : {0u, 1u, 2u, 15u, 16u, 300u, 65535u})
            LoadStringW(module, id, text, 16);
        if (HRSRC r = FindResourceW(module, MAKEINTRESOURCEW(6), MAKEINTRESOURCEW(260))) {
            const auto* p = static_cast<const uint8_t*>(LockResource(LoadResource(module, r)));
            // Every byte the resource claims to have is read, so a size reaching outside the
            // loaded data can show up. Being volatile keeps the compiler from dropping the loop.
            volatile uint8_t sum = 0;
            for (DWORD i = 0; i < SizeofResource(module, r); ++i)
                sum = static_cast<uint8_t>(sum + p[i]);
        }
        FreeLibrary(module);
    }
}

}  // namespace
