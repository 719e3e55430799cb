// Device and sheet blobs in the printer data and in the per-user store, and document-property
// files: the blocks as stored, older device blocks over the printer's defaults, fax lists that
// must fill what follows exactly, and file names that must lie in the user's data folder.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/settings/feature_defaults.h"
#include "core/storage/chunked_data.h"
#include "core/storage/device_blobs.h"
#include "core/storage/doc_prop_store.h"
#include "plat/le_bytes.h"
#include "store_fixture.h"

namespace {

using Bytes = std::vector<BYTE>;

// Byte i is i * 7 + seed cut to eight bits, so seed 3 gives 3, 10, 17. As 7 is odd, the values
// repeat only after 256 bytes, and a block read back a few bytes out of place compares unequal.
Bytes Pattern(std::size_t length, int seed) {
    Bytes bytes(length);
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<BYTE>(i * 7 + seed);
    return bytes;
}

// The first two bytes are overwritten with 0x5110, the version a loaded record carries in these
// tests. A record without it could not come back from a load byte for byte, because the
// older-block test below shows the load putting that version there.
Bytes DeviceRecord(int seed) {
    Bytes record = Pattern(kDeviceRecordSize, seed);
    le::Store16(record.data(), 0x5110);
    return record;
}

// Seven characters and the terminator of the tag make 16 bytes, the 16-bit count follows at offset
// 16, and the rest is pattern. The count also seeds the pattern, so lists of different counts
// differ in their contents as well as in their length.
Bytes FaxList(WORD count) {
    Bytes block = Pattern(Prd_FaxListBytes(count), count);
    std::memcpy(block.data(), u"DFAX001", 16);
    le::Store16(block.data() + 16, count);
    return block;
}

// An NDevBlock as an earlier driver stored it.
Bytes NDevBlock(DWORD version, const Bytes& record) {
    // The header takes 24 bytes: the tag in 0 to 15, the version at 16 and the record's length at
    // 20. A record of 100 bytes therefore gives a block of 124.
    Bytes block(24);
    std::memcpy(block.data(), u"NDEV001", 16);
    le::Store32(block.data() + 16, version);
    le::Store32(block.data() + 20, static_cast<DWORD>(record.size()));
    block.insert(block.end(), record.begin(), record.end());
    return block;
}

// Takes over a block that a load handed out: it copies the bytes and frees the block, so the
// caller's pointer dangles afterwards. The tests that reuse such a pointer rely on the next load
// overwriting it.
Bytes Take(BYTE* block, std::size_t length) {
    Bytes bytes(block, block + length);
    GlobalFree(block);
    return bytes;
}

class DeviceBlobs : public StoreTest {
  protected:
    // Fills a whole settings container and cuts off the DEVMODE at its front, so the device record
    // is what lies behind kDriverDevmodeSize. The defaults are those for kNoPrinterName, which a
    // load must match for the bytes a stored block lacks.
    Bytes DefaultDeviceRecord() {
        Bytes container(kSettingsContainerSize);
        EXPECT_EQ(Ddm_FillDefaults(model_, container.data(), nullptr, kNoPrinterName), 1);
        return Bytes(container.begin() + kDriverDevmodeSize, container.end());
    }
    // A file in the user's driver data folder, as Windows names it.
    std::u16string DataFile(const std::string& name, const std::string& bytes = "") {
        // The same folder is spelled twice: here relative to the test's C: drive with forward
        // slashes, and in the return value as the Windows path that the calls under test receive.
        // Both must name the same place.
        const std::string folder =
            "Users/" + plat::ToUtf8(plat::CurrentUser()) + "/AppData/Local/VQ/Driver/";
        // The file is created even when no bytes are given. That matters to the write tests, since
        // Prd_WriteDocPropFile refuses a file that does not exist yet.
        std::filesystem::create_directories(Root() + "/c/" + folder);
        WriteDriveFile(folder + name, bytes);
        return u"C:\\Users\\" + plat::CurrentUser() + u"\\AppData\\Local\\VQ\\Driver\\" +
               plat::FromUtf8(name);
    }
};

TEST_F(DeviceBlobs, TheDeviceBlobInEitherStore) {
    const Bytes record = DeviceRecord(1), fax = FaxList(2);
    // Both kinds are stored in one run, so after the loop each store still holds its copy for the
    // raw checks further down.
    for (int kind : {kStorePrinterData, kStorePerUser}) {
        ASSERT_EQ(
            Prd_StoreNDevBlob(printer_, model_, kind, fax.data(), static_cast<DWORD>(fax.size()),
                              record.data(), kDeviceRecordSize),
            1)
            << kind;
        Bytes loaded(kDeviceRecordSize);
        BYTE* list = nullptr;
        ASSERT_EQ(Prd_LoadNDevBlob(printer_, model_, kind, &list, loaded.data()), 1) << kind;
        EXPECT_EQ(loaded, record) << kind;
        EXPECT_EQ(Take(list, fax.size()), fax) << kind;
    }
    // The printer's copy is chunked printer data; the user's is whole under the user's key.
    DWORD type = 0;
    Bytes raw;
    ASSERT_TRUE(Raw(u"N_DevSize", &type, &raw));
    // The size value counts the whole blob: 24 bytes of header, the record and the fax list.
    EXPECT_EQ(le::Load32(raw.data()), 24 + kDeviceRecordSize + fax.size());
    // A value numbered 6 shows that the printer's copy was split over several values.
    EXPECT_TRUE(Exists(u"N_Dev6"));
    ASSERT_TRUE(UserValue(UserKey(), u"N_Dev", &raw, &type));
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    // The record starts right behind the 24-byte header, in one piece.
    EXPECT_EQ(Bytes(raw.begin() + 24, raw.begin() + 24 + kDeviceRecordSize), record);
    ASSERT_TRUE(UserValue(UserKey(), u"N_DevSize", &raw, &type));
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));

    // Without a fax list stored, none is handed out.
    ASSERT_EQ(Prd_StoreNDevBlob(printer_, model_, kStorePerUser, nullptr, 0, record.data(),
                                kDeviceRecordSize),
              1);
    // The pointer starts out non-null, so the null expected below proves that the load wrote it.
    // The value 1 is never dereferenced.
    BYTE* list = reinterpret_cast<BYTE*>(1);
    Bytes loaded(kDeviceRecordSize);
    ASSERT_EQ(Prd_LoadNDevBlob(printer_, model_, kStorePerUser, &list, loaded.data()), 1);
    EXPECT_EQ(list, nullptr);
    // A store kind of 4 is neither of the two known ones, and the call answers 0.
    EXPECT_EQ(Prd_StoreNDevBlob(printer_, model_, 4, nullptr, 0, record.data(), kDeviceRecordSize),
              0);
}

// The short block is written as raw chunked data, because it has a length and a version that the
// helper for current records does not produce. Its 100 bytes must land at the front of the record,
// with the model's defaults behind them.
TEST_F(DeviceBlobs, AnOlderDeviceBlockKeepsTheDefaultsOfWhatItLacks) {
    const Bytes old = Pattern(100, 3);
    const Bytes blob = NDevBlock(0x5100, old);
    ASSERT_EQ(Prd_WriteChunkedData(printer_, blob.data(), static_cast<DWORD>(blob.size()), u"N_Dev",
                                   u"N_DevSize"),
              1);
    // Filled with 0xEE so that a byte the load leaves unwritten shows up in the comparison.
    Bytes loaded(kDeviceRecordSize, 0xEE);
    ASSERT_EQ(Prd_LoadNDevBlob(printer_, model_, kStorePrinterData, nullptr, loaded.data()), 1);
    Bytes expected = DefaultDeviceRecord();
    std::copy(old.begin(), old.end(), expected.begin());
    // This has to follow the copy: the old record begins with the pattern bytes 3 and 10, which
    // would otherwise stand where the version belongs.
    le::Store16(expected.data(), 0x5110);
    EXPECT_EQ(loaded, expected);

    // A file carries no printer to take defaults from.
    std::string contents(blob.begin(), blob.end());
    // Adds a sheet section of 20 bytes, a 16-byte tag and a length of 0, so the short device
    // record is what sets this file apart from a complete one.
    contents += std::string(reinterpret_cast<const char*>(u"TMBINFO"), 16) + std::string(4, '\0');
    const std::u16string file = DataFile("old.dpf", contents);
    const BYTE* cursor = blob.data();
    DWORD remaining = static_cast<DWORD>(blob.size());
    // The very block that loaded from the printer is refused here, where the last argument is null
    // and nothing can fill the bytes after the first 100.
    EXPECT_EQ(Prd_ParseNDevBlock(&cursor, &remaining, loaded.data(), nullptr), 0);
    EXPECT_EQ(Prd_ReadDocPropFile(file.c_str(), nullptr, loaded.data(), nullptr, nullptr), 0);
}

TEST_F(DeviceBlobs, AFaxListMustFillTheRestOfTheBlobExactly) {
    Bytes blob = NDevBlock(0x5110, DeviceRecord(5));
    const Bytes fax = FaxList(1);
    blob.insert(blob.end(), fax.begin(), fax.end());
    // One byte too many behind a list that is valid by itself: the rest of the blob is now
    // Prd_FaxListBytes(1) + 1 bytes long.
    blob.push_back(0);
    ASSERT_EQ(Prd_WriteChunkedData(printer_, blob.data(), static_cast<DWORD>(blob.size()), u"N_Dev",
                                   u"N_DevSize"),
              1);
    Bytes loaded(kDeviceRecordSize);
    BYTE* list = nullptr;
    EXPECT_EQ(Prd_LoadNDevBlob(printer_, model_, kStorePrinterData, &list, loaded.data()), 0);
    // A failed load leaves null in the list pointer, so the caller has nothing to free.
    EXPECT_EQ(list, nullptr);
    // A caller that passes no list pointer still gets the record, since the bytes behind it then
    // do not decide the answer.
    EXPECT_EQ(Prd_LoadNDevBlob(printer_, model_, kStorePrinterData, nullptr, loaded.data()), 1);
    EXPECT_EQ(loaded, DeviceRecord(5));

    // The store refuses a list that the load would refuse.
    const Bytes big = FaxList(kMaxFaxAddresses + 1);
    // The list's length agrees with its count, so the refusal comes from the count being one above
    // kMaxFaxAddresses.
    EXPECT_EQ(Prd_StoreNDevBlob(printer_, model_, kStorePrinterData, big.data(),
                                static_cast<DWORD>(big.size()), loaded.data(), kDeviceRecordSize),
              0);
    // Here the count of 1 is fine, but the length given is one byte short of what that count
    // needs.
    EXPECT_EQ(
        Prd_StoreNDevBlob(printer_, model_, kStorePrinterData, fax.data(),
                          static_cast<DWORD>(fax.size() - 1), loaded.data(), kDeviceRecordSize),
        0);
}

TEST_F(DeviceBlobs, TheSheetBlob) {
    const Bytes data = Pattern(1000, 9);
    for (int kind : {kStorePrinterData, kStorePerUser}) {
        ASSERT_EQ(Prd_StoreTmbInfoBlob(printer_, model_, kind, data.data(), 1000), 1);
        BYTE* loaded = nullptr;
        DWORD length = 0;
        ASSERT_EQ(Prd_LoadTmbInfoBlob(printer_, model_, kind, &loaded, &length), 1);
        EXPECT_EQ(Take(loaded, length), data);
        // Null data stores an empty blob whatever length comes with it, here 5. Loading it
        // succeeds with a null pointer and length 0, which keeps "empty" apart from "failed".
        ASSERT_EQ(Prd_StoreTmbInfoBlob(printer_, model_, kind, nullptr, 5), 1) << "an empty one";
        ASSERT_EQ(Prd_LoadTmbInfoBlob(printer_, model_, kind, &loaded, &length), 1);
        EXPECT_EQ(loaded, nullptr);
        EXPECT_EQ(length, 0u);
    }
    // The opposite mix, data with a length of 0, is refused rather than stored as empty.
    EXPECT_EQ(Prd_StoreTmbInfoBlob(printer_, model_, kStorePrinterData, data.data(), 0), 0);
    // With both outputs null the call succeeds before the store kind matters, as 7 is not a kind
    // these tests store to.
    EXPECT_EQ(Prd_LoadTmbInfoBlob(printer_, model_, 7, nullptr, nullptr), 1) << "nothing wanted";
    BYTE* loaded = nullptr;
    // A block without its length would be useless to the caller, so asking for the data alone
    // fails.
    EXPECT_EQ(Prd_LoadTmbInfoBlob(printer_, model_, kStorePrinterData, &loaded, nullptr), 0);
}

TEST_F(DeviceBlobs, AUserBlobWhoseSizeDisagreesIsNone) {
    const Bytes data = Pattern(40, 1);
    ASSERT_EQ(Prd_WriteUserBlob(printer_, model_, data.data(), 40, u"Blob", u"BlobSize"), 1);
    BYTE* read = nullptr;
    DWORD length = 0;
    ASSERT_EQ(Prd_ReadUserBlob(printer_, model_, &read, &length, u"Blob", u"BlobSize"), 1);
    EXPECT_EQ(Take(read, length), data);
    // Only the size value changes: the bytes 41, 0, 0, 0 are 41 in little-endian order, against 40
    // bytes of data.
    SetUserValue(UserKey(), u"BlobSize", REG_DWORD, {41, 0, 0, 0});
    EXPECT_EQ(Prd_ReadUserBlob(printer_, model_, &read, &length, u"Blob", u"BlobSize"), 0);
    // The pointer still held the block freed by Take, so null here shows that a failed read clears
    // it.
    EXPECT_EQ(read, nullptr);
    // The number is right again, but the value has the wrong registry type, and that alone makes
    // the read fail.
    SetUserValue(UserKey(), u"BlobSize", REG_BINARY, {40, 0, 0, 0});
    EXPECT_EQ(Prd_ReadUserBlob(printer_, model_, &read, &length, u"Blob", u"BlobSize"), 0);
}

TEST_F(DeviceBlobs, DocumentPropertiesInAFileOrTheStore) {
    const Bytes record = DeviceRecord(2), sheet = Pattern(300, 4), fax = FaxList(3);
    // The file must exist before the save. Its old text also lets the size check below show that
    // the contents are replaced, not added to.
    const std::u16string file = DataFile("job.dpf", "old contents");
    ASSERT_EQ(Prd_SaveDocProp(printer_, model_, file.c_str(), kStorePrinterData, fax.data(),
                              static_cast<DWORD>(fax.size()), record.data(), sheet.data(), 300),
              1);
    const std::string bytes = ReadDriveFile("Users/" + plat::ToUtf8(plat::CurrentUser()) +
                                            "/AppData/Local/VQ/Driver/job.dpf");
    // The sections follow one another: the device block with its 24-byte header, the sheet data
    // with a 20-byte header, and the fax list without a further header.
    EXPECT_EQ(bytes.size(), 24 + kDeviceRecordSize + 20 + 300 + fax.size());
    // An octal escape takes at most three digits, so \0000 is a zero byte followed by the digit 0.
    // The explicit length of 16 keeps the string from ending at its first zero byte.
    EXPECT_EQ(bytes.substr(0, 16), std::string("N\0D\0E\0V\0000\0000\0001\0\0\0", 16));
    EXPECT_FALSE(Exists(u"N_DevSize")) << "a file replaces the store";

    Bytes loaded(kDeviceRecordSize);
    BYTE* list = nullptr;
    BYTE* data = nullptr;
    DWORD length = 0;
    ASSERT_EQ(Prd_LoadDocProp(printer_, model_, file.c_str(), kStorePrinterData, &list,
                              loaded.data(), &data, &length),
              1);
    EXPECT_EQ(loaded, record);
    // Sheet data and fax list are separate blocks, and the caller frees each.
    EXPECT_EQ(Take(data, length), sheet);
    EXPECT_EQ(Take(list, fax.size()), fax);

    // The same through the per-user store.
    ASSERT_EQ(Prd_SaveDocProp(printer_, model_, nullptr, kStorePerUser, nullptr, 0, record.data(),
                              nullptr, 0),
              1);
    ASSERT_EQ(Prd_LoadDocProp(printer_, model_, nullptr, kStorePerUser, &list, loaded.data(), &data,
                              &length),
              1);
    // Both pointers still held freed blocks from the file load. A save without list and sheet data
    // loads successfully and sets them to null.
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(loaded, record);
}

TEST_F(DeviceBlobs, RefusedDocumentPropertyFiles) {
    const Bytes record = DeviceRecord(2), fax = FaxList(0);
    // A file that does not exist is not created.
    const std::u16string missing = DataFile("x.dpf");
    // DataFile made the folder and the file. Deleting the file again leaves the folder in place,
    // so just the file is missing when the write is tried.
    ASSERT_TRUE(DeleteFileW(missing.c_str()));
    EXPECT_EQ(Prd_WriteDocPropFile(missing.c_str(), nullptr, 0, record.data(), kDeviceRecordSize,
                                   nullptr, 0),
              0);
    EXPECT_EQ(GetFileAttributesW(missing.c_str()), INVALID_FILE_ATTRIBUTES);
    // A name from a setting must stay in the user's driver data folder.
    WriteDriveFile("Temp.dpf", "");
    // Temp.dpf exists, so its refusal is due to where it lies. The second name is a network path.
    for (const WCHAR* name : {u"C:\\Temp.dpf", u"\\\\server\\share\\a.dpf"}) {
        EXPECT_EQ(
            Prd_WriteDocPropFile(name, nullptr, 0, record.data(), kDeviceRecordSize, nullptr, 0),
            0);
        Bytes loaded(kDeviceRecordSize);
        EXPECT_EQ(Prd_ReadDocPropFile(name, nullptr, loaded.data(), nullptr, nullptr), 0);
    }
    const std::u16string file = DataFile("y.dpf");
    // The name begins with the allowed folder, but its seven steps up cancel the seven parts from
    // Users to y.dpf and leave C:\\Temp.dpf. A plain comparison of the path's beginning would
    // accept it.
    const std::u16string escape = file + u"\\..\\..\\..\\..\\..\\..\\..\\Temp.dpf";
    EXPECT_EQ(Prd_WriteDocPropFile(escape.c_str(), nullptr, 0, record.data(), kDeviceRecordSize,
                                   nullptr, 0),
              0);
    // Still empty, so none of the refused writes reached the file.
    EXPECT_EQ(ReadDriveFile("Temp.dpf"), "");
    // A fax list whose length has no low 16 bits, and sheet data without a length.
    const BYTE sheet[1] = {1};
    // The buffer is far shorter than 0x10000 bytes, so the length has to be refused before the
    // list is read.
    EXPECT_EQ(Prd_SaveDocProp(printer_, model_, file.c_str(), 0, fax.data(), 0x10000, record.data(),
                              nullptr, 0),
              0);
    EXPECT_EQ(
        Prd_SaveDocProp(printer_, model_, file.c_str(), 0, nullptr, 0, record.data(), sheet, 0), 0);
    // The device record is the one part that cannot be left out: a fax list and sheet data may be
    // null, as the per-user save above shows.
    EXPECT_EQ(Prd_SaveDocProp(printer_, model_, file.c_str(), 0, nullptr, 0, nullptr, nullptr, 0),
              0);
}

TEST_F(DeviceBlobs, TheDefaultDeviceRecordIsTheModelsForNoPrinterName) {
    Bytes record(kDeviceRecordSize, 0xEE);
    // The call gets the printer handle but no model, and must still arrive at the defaults that
    // the fixture's model gives.
    ASSERT_EQ(Prd_BuildDefaultDeviceRecord(printer_, record.data()), 1);
    EXPECT_EQ(record, DefaultDeviceRecord());
    EXPECT_EQ(le::Load16(record.data()), 0x5110);
}

}  // namespace
