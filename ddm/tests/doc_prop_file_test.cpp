// Document-property files on disk: the bytes DMA_ExtractDocProp writes, the split of
// DMA_ReplaceDocProp with its size query, the refusal of names outside the user's driver data
// folder, and the UserSettingInfo record built and applied.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "machine_test.h"
#include "plat/le_bytes.h"
#include "plat/machine.h"
#include "vqddm.h"
#include "vqddm_exports.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void Put32(Bytes* b, std::size_t at, std::uint32_t v) {
    le::Store32(b->data() + at, v);
}
// The tag is seven characters and a terminator, 16 bytes in all, so size must be at least 16. The
// remaining bytes are zero.
Bytes Tagged(const char16_t (&tag)[8], std::size_t size) {
    Bytes b(size);
    std::memcpy(b.data(), tag, 16);
    return b;
}
// The head is 24 bytes: tag, version at 16 and length at 20. The length counts only the bytes
// behind the head, so NDev(10) is 34 bytes long. The payload counts upwards, which exposes a copy
// taken from the wrong offset.
Bytes NDev(std::uint32_t length, std::uint32_t version = 0x5110) {
    Bytes b = Tagged(u"NDEV001", 24 + length);
    Put32(&b, 16, version);
    Put32(&b, 20, length);
    for (std::size_t i = 24; i < b.size(); ++i)
        b[i] = static_cast<std::uint8_t>(i);
    return b;
}
// This head has no version: the length sits at 16 and the payload starts at 20, so Tmb(2) is 22
// bytes long.
Bytes Tmb(std::uint32_t length) {
    Bytes b = Tagged(u"TMBINFO", 20 + length);
    Put32(&b, 16, length);
    return b;
}
// The count written in the head and the entries really present are separate arguments, so a block
// can claim more than it holds. Fax(3, 2) has 1442 + 2 * 742 = 2926 bytes, while three entries
// would need 3668.
Bytes Fax(std::uint16_t count, std::size_t entries) {
    Bytes b = Tagged(u"DFAX001", 1442 + 742 * entries);
    le::Store16(&b[16], count);
    return b;
}
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

class DocPropTest : public DmaRecordsTest {
  protected:
    void SetUp() override {
        DmaRecordsTest::SetUp();
        plat::SetCurrentUser(u"alice");
        // The host side of C:\Users\alice\AppData\Local\VQ\Driver. Tests give the settings the
        // Windows form and look at the disk through this one, so the two must stay in step.
        folder = Root() + "/c/Users/alice/AppData/Local/VQ/Driver";
    }
    // Setting 0x0176 names the document-property file and 0x0177 the one-time file.
    int SetName(WORD dmaid, const std::string& name) {
        return DMA(DMA_SetStringData_StrLength)(&ctx, dmaid, name.c_str());
    }
    void WriteHost(const std::string& path, const Bytes& b) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }
    // A file that cannot be opened also reads as empty, so a test that expects an empty file has
    // to check separately that it exists.
    Bytes ReadHost(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    std::string folder;
};

TEST_F(DocPropTest, ExtractWritesTheBlocksInOrder) {
    Bytes ndev = NDev(3884), tmb = Tmb(5), fax = Fax(1, 1);
    DocPropBuffers b{{ndev.data(), static_cast<DWORD>(ndev.size())},
                     {tmb.data(), static_cast<DWORD>(tmb.size())},
                     {fax.data(), static_cast<DWORD>(fax.size())}};
    ASSERT_EQ(SetName(0x0176, "C:\\Users\\alice\\AppData\\Local\\VQ\\Driver\\job.dpf"), 1);
    EXPECT_EQ(DMA(DMA_ExtractDocProp)(&ctx, &b), 1);
    EXPECT_EQ(ReadHost(folder + "/job.dpf"), Cat({ndev, tmb, fax}));
    // Read back and split into buffers of the sizes a query asks for.
    DocPropBuffers q{};
    // Null buffers with size 0 make this a size query: the call returns -5 and fills in the sizes,
    // heads included. Here they are 3884 + 24 = 3908, 25 and 2184.
    EXPECT_EQ(DMA(DMA_ReplaceDocProp)(&ctx, &q), -5);
    EXPECT_EQ(q.ndev.size, ndev.size());
    EXPECT_EQ(q.tmbInfo.size, tmb.size());
    EXPECT_EQ(q.faxSendList.size, fax.size());
    Bytes n2(q.ndev.size), t2(q.tmbInfo.size), f2(q.faxSendList.size);
    // The right side is built from the sizes in q before the assignment replaces them.
    q = {{n2.data(), q.ndev.size}, {t2.data(), q.tmbInfo.size}, {f2.data(), q.faxSendList.size}};
    EXPECT_EQ(DMA(DMA_ReplaceDocProp)(&ctx, &q), 1);
    EXPECT_EQ(n2, ndev);
    EXPECT_EQ(t2, tmb);
    EXPECT_EQ(f2, fax);
    // The one-time file carries the fax list alone.
    ASSERT_EQ(SetName(0x0177, "C:\\Users\\alice\\AppData\\Local\\VQ\\Driver\\once.dpf"), 1);
    EXPECT_EQ(DMA(DMA_ExtractOneTime)(&ctx, &b), 1);
    EXPECT_EQ(ReadHost(folder + "/once.dpf"), fax);
    // An empty name writes nothing and succeeds.
    ASSERT_EQ(SetName(0x0176, ""), 1);
    EXPECT_EQ(DMA(DMA_ExtractDocPropEx)(&ctx, &b), 1);
    // The name is still empty, and the same call has just succeeded with it. The -10 therefore
    // shows that the TMBINFO pointer is checked even when nothing would be written.
    b.tmbInfo.data = nullptr;
    EXPECT_EQ(DMA(DMA_ExtractDocPropEx)(&ctx, &b), -10);
}

TEST_F(DocPropTest, ExtractWritesOnlyBuffersWithPointerAndSize) {
    Bytes ndev = NDev(4), tmb = Tmb(1), fax = Fax(0, 0);
    ASSERT_EQ(SetName(0x0176, "C:\\Users\\alice\\AppData\\Local\\VQ\\Driver\\a.dpf"), 1);
    // A TMBINFO pointer with size 0 and a fax size without a pointer write nothing.
    DocPropBuffers b{
        {ndev.data(), static_cast<DWORD>(ndev.size())}, {tmb.data(), 0}, {nullptr, 1442}};
    EXPECT_EQ(DMA(DMA_ExtractDocPropEx)(&ctx, &b), 1);
    EXPECT_EQ(ReadHost(folder + "/a.dpf"), ndev);
    // The one-time file: created even when the fax block has size 0, and then empty.
    ASSERT_EQ(SetName(0x0177, "C:\\Users\\alice\\AppData\\Local\\VQ\\Driver\\o.dpf"), 1);
    b.faxSendList = {fax.data(), 0};
    EXPECT_EQ(DMA(DMA_ExtractOneTimeEx)(&ctx, &b), 1);
    EXPECT_TRUE(std::filesystem::exists(folder + "/o.dpf"));
    EXPECT_EQ(ReadHost(folder + "/o.dpf"), Bytes());
    // It replaces what was there.
    WriteHost(folder + "/o.dpf", Bytes(5000, 1));
    // The old file has 5000 bytes and the block 1442, so a write that kept the old length would
    // leave a tail that the comparison catches.
    b.faxSendList = {fax.data(), static_cast<DWORD>(fax.size())};
    EXPECT_EQ(DMA(DMA_ExtractOneTime)(&ctx, &b), 1);
    EXPECT_EQ(ReadHost(folder + "/o.dpf"), fax);
    // The pointer decides here, not the size: a valid pointer with size 0 was accepted above, a
    // null pointer is refused. DMA_ExtractDocPropEx, by contrast, accepts a null fax pointer.
    b.faxSendList = {nullptr, 0};
    EXPECT_EQ(DMA(DMA_ExtractOneTimeEx)(&ctx, &b), -10);
    EXPECT_EQ(DMA(DMA_ExtractOneTimeEx)(nullptr, &b), -10);
    ASSERT_EQ(SetName(0x0177, ""), 1);
    b.faxSendList = {fax.data(), static_cast<DWORD>(fax.size())};
    EXPECT_EQ(DMA(DMA_ExtractOneTimeEx)(&ctx, &b), 1);
    ctx.container = nullptr;  // the name setting cannot be read
    EXPECT_EQ(DMA(DMA_ExtractOneTimeEx)(&ctx, &b), -10);
    EXPECT_EQ(DMA(DMA_ExtractDocPropEx)(&ctx, &b), -10);
    EXPECT_EQ(DMA(DMA_ReplaceDocProp)(&ctx, &b), -10);
}

TEST_F(DocPropTest, SplitCases) {
    const Bytes ndev0 = NDev(0);
    // The last three members are the expected block sizes with their heads, 0 for a block that is
    // not found. They are compared only when result is 1.
    struct Case {
        const char* what;
        Bytes file;
        int result;
        DWORD ndev, tmb, fax;
    };
    // 0xFFFFFFF0 + 24 comes to 8 in 32 bits, which would seem to fit the 124-byte file, so the sum
    // must not be taken in 32 bits. In the TMBINFO case 0xFFFFFFFF + 20 comes to 19, below the 20
    // bytes left.
    Bytes wrapping = NDev(0);
    Put32(&wrapping, 20, 0xFFFFFFF0u);  // L + 24 wraps in 32 bits
    Bytes tmbWrap = Tmb(0);
    Put32(&tmbWrap, 16, 0xFFFFFFFFu);
    // The cases follow the split in file order. With 24 bytes or more, an NDEV001 head must come
    // first; a shorter file goes straight to the TMBINFO step. There, fewer than 20 bytes left are
    // ignored, but 20 or more must start with the TMBINFO tag. A fax block is looked for only when
    // its whole 1442-byte head is left, and bytes behind the last entry are ignored.
    const Case cases[] = {
        {"empty file", {}, 1, 0, 0, 0},
        {"head with length 0", ndev0, 1, 24, 0, 0},
        {"old version", NDev(0, 0x5100), -16, 0, 0, 0},
        {"19 trailing bytes ignored", Cat({ndev0, Bytes(19, 7)}), 1, 24, 0, 0},
        {"20 bytes not TMBINFO", Cat({ndev0, Bytes(20, 7)}), -16, 0, 0, 0},
        {"length past the end", Cat({NDev(10)}), 1, 34, 0, 0},
        {"wrapping length", Cat({wrapping, Bytes(100)}), -16, 0, 0, 0},
        {"wrapping tmb length", Cat({ndev0, tmbWrap}), -16, 0, 0, 0},
        {"fax count 3, 2 entries", Cat({ndev0, Tmb(0), Fax(3, 2)}), -16, 0, 0, 0},
        {"fax with extra bytes", Cat({ndev0, Tmb(2), Fax(1, 1), Bytes(9)}), 1, 24, 22, 2184},
        {"fax head without ndev", Cat({Bytes(24)}), -16, 0, 0, 0},
        {"below 24 bytes: a TMBINFO block alone", Cat({Tmb(2)}), 1, 0, 22, 0},
        {"below 24 bytes, not TMBINFO", Cat({Bytes(20)}), -16, 0, 0, 0},
        {"below 20 bytes: nothing", Bytes(19, 7), 1, 0, 0, 0},
        {"tmb length to the last byte", Cat({ndev0, Tmb(0), Bytes(3)}), 1, 24, 20, 0},
        {"fax head of 1441 bytes ignored", Cat({ndev0, Tmb(0), Bytes(1441)}), 1, 24, 20, 0},
        {"fax count 0", Cat({ndev0, Tmb(0), Fax(0, 0)}), 1, 24, 20, 1442},
    };
    ASSERT_EQ(SetName(0x0176, "C:\\Users\\alice\\AppData\\Local\\VQ\\Driver\\split.dpf"), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteHost(folder + "/split.dpf", c.file);
        // The buffers are larger than the blocks of any successful case, and the 0xAB fill shows
        // where copying stopped.
        Bytes n(4000, 0xAB), t(100, 0xAB), f(3000, 0xAB);
        DocPropBuffers b{{n.data(), 4000}, {t.data(), 100}, {f.data(), 3000}};
        EXPECT_EQ(DMA(DMA_ReplaceDocProp)(&ctx, &b), c.result);
        if (c.result != 1) continue;
        // Each block found is copied whole with its head; the rest of the buffers untouched.
        const std::size_t at[] = {0, c.ndev, c.ndev + c.tmb};
        // In the case "fax with extra bytes" the blocks start at 0, 24 and 24 + 22 = 46, and the
        // fax block's 2184 bytes end at 2230, leaving the 9 extra bytes uncopied.
        const DWORD sizes[] = {c.ndev, c.tmb, c.fax};
        const Bytes* buffers[] = {&n, &t, &f};
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_TRUE(std::equal(c.file.begin() + static_cast<long>(at[i]),
                                   c.file.begin() + static_cast<long>(at[i] + sizes[i]),
                                   buffers[i]->begin()));
            EXPECT_TRUE(std::all_of(buffers[i]->begin() + sizes[i], buffers[i]->end(),
                                    [](std::uint8_t v) { return v == 0xAB; }));
        }
        EXPECT_EQ(b.ndev.size, 4000u) << "sizes stay on success";
        EXPECT_EQ(b.faxSendList.size, 3000u);
        // A query answers -5 even for the empty file, where all three sizes come back as 0.
        DocPropBuffers q{};
        EXPECT_EQ(DMA(DMA_ReplaceDocProp)(&ctx, &q), -5);
        EXPECT_EQ(q.ndev.size, c.ndev);
        EXPECT_EQ(q.tmbInfo.size, c.tmb);
        EXPECT_EQ(q.faxSendList.size, c.fax);
    }
    std::filesystem::remove(folder + "/split.dpf");
    // A missing file gives -13, unlike the empty file, which the first case reads with success.
    DocPropBuffers b{};
    EXPECT_EQ(DMA(DMA_ReplaceDocProp)(&ctx, &b), -13);
}

TEST_F(DocPropTest, NamesOutsideTheDriverFolderAreRefused) {
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(Root() + "/c/Users/bob");
    std::filesystem::create_directories(Root() + "/d");
    // The link makes another user's folder reachable by a name that, as text, lies inside the
    // driver folder. Refusing it takes more than comparing the start of the path.
    std::filesystem::create_symlink(Root() + "/c/Users/bob", folder + "/link");
    WriteHost(Root() + "/c/Users/bob/keep.dpf", Bytes(5, 1));
    Bytes ndev = NDev(0), tmb = Tmb(0);
    DocPropBuffers b{{ndev.data(), 24}, {tmb.data(), 20}, {nullptr, 0}};
    // The names cover different ways out: climbing with "..", another user, another drive, a link,
    // device names (also in lower case with an extension), a stream suffix, a network share, a
    // device prefix and finally the folder itself without a file name.
    const char* names[] = {
        "C:\\Users\\alice\\AppData\\Local\\VQ\\Driver\\..\\..\\x.dpf",
        "C:\\Users\\bob\\keep.dpf",
        "D:\\x.dpf",
        "C:\\Users\\alice\\AppData\\Local\\VQ\\Driver\\link\\keep.dpf",
        "C:\\Users\\alice\\AppData\\Local\\VQ\\Driver\\CON",
        "C:\\Users\\alice\\AppData\\Local\\VQ\\Driver\\lpt1.txt",
        "C:\\Users\\alice\\AppData\\Local\\VQ\\Driver\\a.dpf:stream",
        "\\\\server\\share\\x.dpf",
        "\\\\.\\C:\\Users\\alice\\AppData\\Local\\VQ\\Driver\\x.dpf",
        "C:\\Users\\alice\\AppData\\Local\\VQ\\Driver",
    };
    for (const char* name : names) {
        SCOPED_TRACE(name);
        ASSERT_EQ(SetName(0x0176, name), 1);
        ASSERT_EQ(SetName(0x0177, name), 1);
        EXPECT_EQ(DMA(DMA_ExtractDocPropEx)(&ctx, &b), -10);
        EXPECT_EQ(DMA(DMA_ReplaceDocProp)(&ctx, &b), -10);
        // The one-time call returns -10 for a null fax pointer whatever the name is, so it gets a
        // real buffer here to make the refusal depend on the name. The null pointer is put back
        // for the next round.
        b.faxSendList = {tmb.data(), 20};
        EXPECT_EQ(DMA(DMA_ExtractOneTimeEx)(&ctx, &b), -10);
        b.faxSendList = {nullptr, 0};
    }
    EXPECT_EQ(ReadHost(Root() + "/c/Users/bob/keep.dpf"), Bytes(5, 1));
    EXPECT_FALSE(std::filesystem::exists(Root() + "/c/Users/x.dpf"));
    EXPECT_FALSE(std::filesystem::exists(Root() + "/d/x.dpf"));
    EXPECT_TRUE(std::filesystem::is_empty(Root() + "/d"));
}

TEST_F(DocPropTest, FailedWriteLeavesTheOldFile) {
    const std::string path = folder + "/job.dpf";
    WriteHost(path, Bytes(7, 9));
    ASSERT_EQ(SetName(0x0176, "C:\\Users\\alice\\AppData\\Local\\VQ\\Driver\\job.dpf"), 1);
    // The folder refuses new files: the temporary file cannot be made.
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    Bytes ndev = NDev(0), tmb = Tmb(0);
    DocPropBuffers b{{ndev.data(), 24}, {tmb.data(), 20}, {nullptr, 0}};
    const int result = DMA(DMA_ExtractDocPropEx)(&ctx, &b);
    // The mode is restored before anything is checked, so a failing expectation cannot leave the
    // folder read-only.
    chmod(folder.c_str(), 0755);
    // Root is not bound by the permission bits, so the write may succeed there. In that case
    // neither the error code nor the old content is checked.
    if (geteuid() != 0) {
        EXPECT_EQ(result, -13);
    }
    if (result != 1) {
        EXPECT_EQ(ReadHost(path), Bytes(7, 9));
    }
    // One file is right for both outcomes: job.dpf either kept its old content or was replaced
    // under the same name.
    std::size_t files = 0;
    for (auto& e : std::filesystem::directory_iterator(folder))
        files += e.is_regular_file();
    EXPECT_EQ(files, 1u) << "no temporary file left behind";
}

TEST_F(DocPropTest, AWriteRemovesTheStaleTemporaryFilesOfKilledWriters) {
    namespace fs = std::filesystem;
    // Left by writers killed before their rename two minutes ago, one being written right
    // now, and files of other names.
    for (const char* name : {"dpf1A2B.tmp", "dpfFFFF.tmp", "dpf0001.tmp", "other.tmp", "dpf.keep"})
        WriteHost(folder + "/" + name, Bytes(3, 1));
    // dpf0001.tmp keeps its fresh time and stands for the write in progress. other.tmp and
    // dpf.keep are made old too, so they survive because of their names: one lacks the prefix, the
    // other the ending.
    for (const char* name : {"dpf1A2B.tmp", "dpfFFFF.tmp", "other.tmp", "dpf.keep"})
        fs::last_write_time(folder + "/" + name,
                            fs::file_time_type::clock::now() - std::chrono::minutes(2));
    ASSERT_EQ(SetName(0x0176, "C:\\Users\\alice\\AppData\\Local\\VQ\\Driver\\job.dpf"), 1);
    Bytes ndev = NDev(0), tmb = Tmb(0);
    DocPropBuffers b{{ndev.data(), 24}, {tmb.data(), 20}, {nullptr, 0}};
    ASSERT_EQ(DMA(DMA_ExtractDocPropEx)(&ctx, &b), 1);
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    // Directory order is unspecified, so the names are sorted before the comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"dpf.keep", "dpf0001.tmp", "job.dpf", "other.tmp"}));
}

// UserSettingInfo: built from the PrinterDataRecord and applied to it.
TEST_F(DocPropTest, UserSettingInfoRecord) {
    // A null buffer is a query only with size 0; with size 5 it is an error. A real buffer that is
    // one byte short gives -5 and leaves the size at 979 instead of reporting 980.
    DWORD size = 0;
    EXPECT_EQ(DMA(DMA_GetUserSettingInfo)(&ctx, nullptr, &size), -5);
    EXPECT_EQ(size, 980u);
    size = 5;
    EXPECT_EQ(DMA(DMA_GetUserSettingInfo)(&ctx, nullptr, &size), -10);
    Bytes usi(980, 0xEE);
    size = 979;
    EXPECT_EQ(DMA(DMA_GetUserSettingInfo)(&ctx, usi.data(), &size), -5);
    EXPECT_EQ(size, 979u);

    // The caller's name is single-byte text: 0xE9 has to arrive in the record as the two-byte
    // character U+00E9. Seven characters and the terminator make the 16 bytes compared below.
    std::strcpy(reinterpret_cast<char*>(ctx.callerData + 264), "Model \xe9");
    ASSERT_EQ(DMA(DMA_SetStringData_StrLength)(&ctx, 0x0409, "user name"), 1);  // 0x1409
    ASSERT_EQ(DMA(DMA_SetStringData)(&ctx, 0x9001, "4321", 5), 1);              // 0x1427
    ASSERT_EQ(DMA(DMA_SetValue)(&ctx, 0x043a, 3), 1);
    // The 34 stored bytes of 0x1427 are taken from the printer record, because the record must
    // carry them as they are and not as "4321".
    const Bytes stored(printer.begin() + 3052, printer.begin() + 3086);
    size = 980;
    ASSERT_EQ(DMA(DMA_GetUserSettingInfo)(&ctx, usi.data(), &size), 1);
    EXPECT_EQ(usi[0], 3);
    EXPECT_EQ(std::memcmp(&usi[8], u"Model \u00e9", 16), 0);
    EXPECT_EQ(std::memcmp(&usi[74], u"user name", 20), 0);
    EXPECT_EQ(Bytes(usi.begin() + 394, usi.begin() + 428), stored);  // as stored
    EXPECT_EQ(usi[640], 3);
    EXPECT_EQ(usi[72] | usi[428], 0) << "block lengths are the driver's";

    // A name of more than 31 characters is cut at the field.
    std::memset(ctx.callerData + 264, 'n', 40);
    ASSERT_EQ(DMA(DMA_GetUserSettingInfo)(&ctx, usi.data(), &size), 1);
    // The name field is 64 bytes from offset 8. The 31st character starts at its byte 60, and the
    // terminator fills bytes 62 and 63.
    EXPECT_EQ(usi[8 + 60], 'n');
    EXPECT_EQ(usi[8 + 62] | usi[8 + 63], 0);

    // Version 4 is refused and changes nothing.
    const Bytes before = printer;
    // A copy of a record the driver has just built, with only the version changed, so the refusal
    // can have no other cause.
    Bytes v4 = usi;
    v4[0] = 4;
    EXPECT_EQ(DMA(DMA_SetUserSettingInfo)(&ctx, v4.data()), -10);
    EXPECT_EQ(printer, before);
    EXPECT_EQ(DMA(DMA_SetUserSettingInfo)(&ctx, nullptr), -10);

    // Version 2: the 556 bytes, then empty texts and zeros; account mode 1 makes 0x143a 7.
    Bytes v2(556);
    v2[0] = 2;
    std::memcpy(&v2[74], u"two", 8);
    // The mode has to be set before the call, since the 7 expected in 0x143a follows from it. The
    // record cannot supply that value: the field's place at 640 lies beyond the 556 bytes.
    printer[3844] = 1;  // 0x142b
    EXPECT_EQ(DMA(DMA_SetUserSettingInfo)(&ctx, v2.data()), 1);
    EXPECT_EQ(std::memcmp(&printer[1134], u"two", 8), 0);
    EXPECT_EQ(printer[4172], 7);
    EXPECT_EQ(printer[4104] | printer[4105], 0);  // 0x1438 beyond byte 556
    // 0x1427 sits at 394, inside the 556 bytes and zero there, so the value stored from "4321"
    // must be gone.
    EXPECT_TRUE(std::all_of(&printer[3052], &printer[3086], [](auto c) { return c == 0; }));

    // Version 1: block 1 from 164, the start of block 2 from 72.
    Bytes v1(980);
    // The version decides where a field is read: 0x1409 comes from 164 here and from 74 in
    // versions 2 and 3, yet lands at the same place in the printer record.
    v1[0] = 1;
    std::memcpy(&v1[164], u"one", 8);
    std::memcpy(&v1[72], u"blk2", 10);
    // With the mode back at 0, the 7 left by the version 2 record must turn into 0, which the last
    // check confirms.
    printer[3844] = 0;
    EXPECT_EQ(DMA(DMA_SetUserSettingInfo)(&ctx, v1.data()), 1);
    EXPECT_EQ(std::memcmp(&printer[1134], u"one", 8), 0);
    EXPECT_EQ(std::memcmp(&printer[1536], u"blk2", 10), 0);  // 0x141e
    EXPECT_EQ(printer[4172], 0);
}

}  // namespace
