// The per-user store's keys and values in the user's hive: key paths, the key that a first write
// makes with its default value, reads that tell a missing value from a failure and stay inside
// the caller's buffer, and the clean-up of keys whose local printer is gone, which must never
// take the key of a printer that merely could not be asked at that moment.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/storage/user_store.h"
#include "model_test_support.h"
#include "store_fixture.h"

namespace {

const BYTE kId[kPrnIdBytes] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                               0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10};
// The bytes of kId as upper-case hexadecimal in their stored order, two digits each, so 16 bytes
// give the 32 characters of a key name.
constexpr const WCHAR* kDigits = u"0123456789ABCDEFFEDCBA9876543210";

// Adds to the store fixture what these tests share: a short write of a DWORD, further printers
// beside printer_, and keys put under the base without going through the store.
class UserStore : public StoreTest {
  protected:
    // Without a printer argument the value goes to the fixture's own printer_. A null subKey
    // places it directly in the printer's key.
    int Write(const std::u16string& name, DWORD value, const WCHAR* subKey = nullptr,
              HANDLE printer = nullptr) {
        return Usr_WritePrinterValue(printer ? printer : printer_, model_,
                                     reinterpret_cast<const BYTE*>(&value), sizeof value, REG_DWORD,
                                     subKey, name.c_str());
    }
    // Adds a local printer of the sample model and opens it with every right.
    HANDLE AddPrinter(const std::u16string& name, DWORD attributes = PRINTER_ATTRIBUTE_LOCAL) {
        plat::PrinterSetup setup;
        setup.name = name;
        setup.dataFile = u"P5000X1.DDD";
        setup.attributes = attributes;
        EXPECT_EQ(plat::AddTestPrinter(setup), 0u);
        // OpenPrinterW takes a pointer to non-const characters, hence the copy. The caller closes
        // the returned handle with ClosePrinter.
        std::u16string n = name;
        PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
        HANDLE h = nullptr;
        EXPECT_TRUE(OpenPrinterW(n.data(), &h, &all));
        return h;
    }
    // A key under the base as another program (or an older printer) left it.
    static void ForeignKey(const std::u16string& name, const std::vector<BYTE>* defaultValue) {
        const std::u16string key = u"Software\\VQ\\Users\\" + name;
        if (defaultValue) {
            SetUserValue(key, nullptr, REG_BINARY, *defaultValue);
        } else {
            // Setting some named value creates the key but leaves it without a default value,
            // which is how the clean-up can tell that the store did not make it.
            SetUserValue(key, u"Other", REG_DWORD, {1, 0, 0, 0});
        }
    }
};

// The length counts characters including the terminator. A base of 226 characters needs 226 + 1 +
// 32 + 1 = 260 and just fits, while 227 needs 261 and is refused. A backslash at the end of the
// base is not doubled.
TEST_F(UserStore, KeyPathsAreBuiltOnlyWhenTheyFit) {
    struct Case {
        std::u16string base;
        const WCHAR* subKey;
        DWORD length;
        std::u16string path;  // empty: not built
    };
    const std::u16string digits = kDigits;
    const Case cases[] = {
        {u"Software\\VQ\\Users", nullptr, 260, u"Software\\VQ\\Users\\" + digits},
        {u"Software\\VQ\\Users\\", nullptr, 260, u"Software\\VQ\\Users\\" + digits},
        {u"S", u"Stamps\\Others", 260, u"S\\" + digits + u"\\Stamps\\Others"},
        {u"S", nullptr, 35, u"S\\" + digits},  // 34 characters and the terminator
        {u"S", nullptr, 34, u""},
        {u"S", u"Paper Margin", 35, u""},
        {std::u16string(226, u'k'), nullptr, 260, std::u16string(226, u'k') + u"\\" + digits},
        {std::u16string(227, u'k'), nullptr, 260, u""},
    };
    for (const Case& c : cases) {
        // Filled with a character that occurs in none of the paths, so a refused call can be seen
        // to have left the buffer alone.
        std::vector<WCHAR> path(c.length, u'#');
        const int built =
            Usr_BuildPrinterKeyPath(c.base.c_str(), kId, c.subKey, path.data(), c.length);
        EXPECT_EQ(built, c.path.empty() ? 0 : 1) << c.base.size();
        if (built)
            EXPECT_EQ(std::u16string(path.data()), c.path);
        else
            EXPECT_EQ(path[0], u'#') << "nothing written";
    }
}

TEST_F(UserStore, AFirstWriteMakesTheIdentifierTheKeyAndItsDefaultValue) {
    ASSERT_EQ(PrnIdText(), u"");
    ASSERT_EQ(Write(u"Probe", 7), 1);
    ASSERT_NE(PrnIdText(), u"");
    std::vector<BYTE> bytes;
    DWORD type = 0;
    // A null value name means the key's default value. It holds the printer's attributes as four
    // little-endian bytes, here 0x40 for a local printer, and the clean-up later goes by it.
    ASSERT_TRUE(UserValue(UserKey(), nullptr, &bytes, &type));
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(bytes, (std::vector<BYTE>{0x40, 0, 0, 0})) << "the printer's attributes";
    ASSERT_TRUE(UserValue(UserKey(), u"Probe", &bytes, &type));
    EXPECT_EQ(bytes, (std::vector<BYTE>{7, 0, 0, 0}));

    // A value in a sub key gives the printer's key (not the sub key) its default value.
    ASSERT_EQ(Write(u"Count", 2, kUsrOtherStampsKey), 1);
    ASSERT_TRUE(UserValue(UserKey() + u"\\Stamps\\Others", u"Count", &bytes));
    // The sub key must stay without a default value; only the key named after the identifier
    // carries the attributes.
    EXPECT_FALSE(UserValue(UserKey() + u"\\Stamps\\Others", nullptr, &bytes));

    BYTE* data = nullptr;
    DWORD size = 0;
    // This variant allocates the buffer itself and reports its size, and the caller releases it
    // with GlobalFree.
    ASSERT_EQ(Usr_ReadPrinterValueAlloc(printer_, model_, &data, &size, &type, kUsrOtherStampsKey,
                                        u"Count"),
              kUsrRead);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(std::vector<BYTE>(data, data + size), (std::vector<BYTE>{2, 0, 0, 0}));
    GlobalFree(data);
}

// Goes one level deeper at each step: no identifier, then an identifier without a key, a key
// without the value, and a sub key that does not exist. All four count as missing, so a caller can
// fall back on defaults, unlike the failure at the end.
TEST_F(UserStore, ReadsTellAMissingValueFromAFailure) {
    BYTE buffer[4] = {};
    // No identifier yet: missing, and reading makes none.
    EXPECT_EQ(Usr_ReadPrinterValue(printer_, model_, buffer, 4, nullptr, nullptr, u"Probe"),
              kUsrMissing);
    EXPECT_EQ(PrnIdText(), u"");
    BYTE id[kPrnIdBytes];
    ASSERT_EQ(Usr_EnsurePrnId(printer_, id), 1);
    EXPECT_EQ(Usr_ReadPrinterValue(printer_, model_, buffer, 4, nullptr, nullptr, u"Probe"),
              kUsrMissing)
        << "no key";
    // Creates the printer's key with another value in it, so the next read gets as far as looking
    // for "Probe" itself.
    ASSERT_EQ(Write(u"Other", 1), 1);
    EXPECT_EQ(Usr_ReadPrinterValue(printer_, model_, buffer, 4, nullptr, nullptr, u"Probe"),
              kUsrMissing)
        << "no value";
    EXPECT_EQ(Usr_ReadPrinterValue(printer_, model_, buffer, 4, nullptr, u"Nothing", u"Other"),
              kUsrMissing)
        << "no sub key";

    // A model without a user key prefix has no per-user store at all.
    modelgen::ModelWriter w;
    w.modelName = "No prefix";
    ModelPtr bare = OpenInMemory(w.Build());
    EXPECT_EQ(Usr_ReadPrinterValue(printer_, bare.get(), buffer, 4, nullptr, nullptr, u"Other"),
              kUsrFailed);
    EXPECT_EQ(Usr_WritePrinterValue(printer_, bare.get(), buffer, 4, REG_BINARY, nullptr, u"X"), 0);
    HKEY key = nullptr;
    // No model gives no prefix either. The call reports 0 and leaves the key handle null, so there
    // is nothing to close.
    EXPECT_EQ(Usr_OpenPrinterSubKey(printer_, nullptr, u"Stamps", &key), 0);
    EXPECT_EQ(key, nullptr);
}

// Ten bytes are stored but the read allows four. It still counts as read and delivers the first
// four; the 0xEE bytes behind them show that the copy stopped there.
TEST_F(UserStore, AReadNeverCopiesPastTheCallersBuffer) {
    const std::vector<BYTE> stored = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    ASSERT_EQ(
        Usr_WritePrinterValue(printer_, model_, stored.data(), 10, REG_BINARY, nullptr, u"Long"),
        1);
    BYTE buffer[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(Usr_ReadPrinterValue(printer_, model_, buffer, 4, nullptr, nullptr, u"Long"),
              kUsrRead);
    EXPECT_EQ(std::vector<BYTE>(buffer, buffer + 8),
              (std::vector<BYTE>{1, 2, 3, 4, 0xEE, 0xEE, 0xEE, 0xEE}));
}

TEST_F(UserStore, KeysOfDeletedLocalPrintersGoAtTheNextWrite) {
    HANDLE old = AddPrinter(u"Old");
    ASSERT_EQ(Write(u"Probe", 1, nullptr, old), 1);
    // The path has to be taken while the printer exists, because it is built from the identifier
    // kept with the printer.
    const std::u16string oldKey = UserKey(old);
    ClosePrinter(old);
    // 0x10 is the network attribute and 0x40 the local one. Only a key marked as local may be
    // removed when no installed printer claims it.
    const std::vector<BYTE> network = {0x10, 0, 0, 0};
    ForeignKey(u"00000000000000000000000000000001", &network);  // not a local printer's
    ForeignKey(u"00000000000000000000000000000002", nullptr);   // not made by this store
    const std::vector<BYTE> local = {0x40, 0, 0, 0};
    ForeignKey(std::u16string(33, u'A'), &local);  // too long for a printer key
    ASSERT_TRUE(KeyExists(oldKey));

    ASSERT_EQ(plat::DeletePrinterByName(u"Old"), 0u);
    // The write is for a different printer; clearing out the deleted printer's key is a side
    // effect of it.
    ASSERT_EQ(Write(u"Probe", 2), 1);
    // Of the four keys without a printer only this one meets all conditions: a name of 32 digits
    // and a default value with the local attribute.
    EXPECT_FALSE(KeyExists(oldKey));
    EXPECT_TRUE(KeyExists(u"Software\\VQ\\Users\\00000000000000000000000000000001"));
    EXPECT_TRUE(KeyExists(u"Software\\VQ\\Users\\00000000000000000000000000000002"));
    EXPECT_TRUE(KeyExists(u"Software\\VQ\\Users\\" + std::u16string(33, u'A')));
    EXPECT_TRUE(KeyExists(UserKey()));
}

TEST_F(UserStore, APrinterThatCannotBeAskedStopsTheCleanUp) {
    HANDLE old = AddPrinter(u"Old");
    ASSERT_EQ(Write(u"Probe", 1, nullptr, old), 1);
    const std::u16string oldKey = UserKey(old);
    ClosePrinter(old);
    ASSERT_EQ(plat::DeletePrinterByName(u"Old"), 0u);
    // Another printer's identifier cannot be read: its key might be any of those listed.
    HANDLE other = AddPrinter(u"Other");
    std::u16string name = u"PRNID";
    // An identifier has 16 bytes, so a value of 17 cannot be read as one. That is different from
    // having no identifier at all.
    std::vector<BYTE> unreadable(17, 0x5A);
    ASSERT_EQ(SetPrinterDataW(other, name.data(), REG_BINARY, unreadable.data(), 17), 0u);

    // The write itself must succeed even though the clean-up gives up.
    ASSERT_EQ(Write(u"Probe", 2), 1);
    EXPECT_TRUE(KeyExists(oldKey)) << "kept while the printers are not known for certain";
    EXPECT_EQ(Usr_PurgeStalePrinterKeys(u"Software\\VQ\\Users"), 0);

    // Without the value the printer simply has no identifier and so owns no key. The list of keys
    // in use is certain again, and the old key can go.
    ASSERT_EQ(DeletePrinterDataW(other, name.data()), 0u);
    EXPECT_EQ(Usr_PurgeStalePrinterKeys(u"Software\\VQ\\Users"), 1);
    EXPECT_FALSE(KeyExists(oldKey));
    ClosePrinter(other);
}

TEST_F(UserStore, DeletingAPrinterTakesItsWholeKeyOnlyForALocalPrinter) {
    // Two values in different sub keys, so the delete has to remove a key that still has keys
    // below it.
    ASSERT_EQ(Write(u"Probe", 1, kUsrOtherStampsKey), 1);
    ASSERT_EQ(Write(u"Probe", 1, kUsrPaperMarginKey), 1);
    EXPECT_EQ(Usr_DeletePrinterKeys(printer_, model_), 1);
    EXPECT_FALSE(KeyExists(UserKey()));

    // For a network printer the call reports 0 and its key remains, although the store made that
    // key in the same way.
    HANDLE shared = AddPrinter(u"Shared", PRINTER_ATTRIBUTE_NETWORK);
    ASSERT_EQ(Write(u"Probe", 1, nullptr, shared), 1);
    EXPECT_EQ(Usr_DeletePrinterKeys(shared, model_), 0);
    EXPECT_TRUE(KeyExists(UserKey(shared)));
    ClosePrinter(shared);
}

TEST_F(UserStore, SubKeysOfThePrinter) {
    HKEY key = nullptr;
    // Opening creates whatever is missing on the path: the identifier, the printer's key and the
    // sub key. The handle belongs to the caller, who closes it.
    ASSERT_EQ(Usr_OpenPrinterSubKey(printer_, model_, kUsrStampsKey, &key), 1);
    RegCloseKey(key);
    ASSERT_NE(PrnIdText(), u"") << "made on the way";
    EXPECT_TRUE(KeyExists(UserKey() + u"\\Stamps"));
    WCHAR path[kUsrMaxKeyPath];
    ASSERT_EQ(Usr_BuildStampsKeyPath(printer_, model_, path, kUsrMaxKeyPath, 1), 1);
    EXPECT_EQ(std::u16string(path), UserKey() + u"\\Stamps\\Others");
    ASSERT_EQ(Usr_BuildPaperMarginKeyPath(printer_, model_, path, kUsrMaxKeyPath), 1);
    EXPECT_EQ(std::u16string(path), UserKey() + u"\\Paper Margin");
    // The last argument chooses the stamps key, with 1 for the one of others; 2 is refused and no
    // path is built.
    EXPECT_EQ(Usr_BuildStampsKeyPath(printer_, model_, path, kUsrMaxKeyPath, 2), 0);
    EXPECT_EQ(Usr_DeletePrinterSubKey(printer_, model_, kUsrStampsKey), 1);
    EXPECT_FALSE(KeyExists(UserKey() + u"\\Stamps"));
}

TEST_F(UserStore, TreesAreCopiedAndDeletedWhole) {
    // The four bytes are the letter a and its terminator in UTF-16.
    SetUserValue(u"From", u"Text", REG_SZ, {'a', 0, 0, 0});
    SetUserValue(u"From", nullptr, REG_BINARY, {0x40, 0, 0, 0});
    // The key A has no values of its own, so the copy must go down through it to reach B.
    SetUserValue(u"From\\A\\B", u"Deep", REG_DWORD, {9, 0, 0, 0});
    // A value without data still has to arrive as an existing value, not be dropped.
    SetUserValue(u"From\\C", u"Empty", REG_BINARY, {});
    HKEY from = nullptr, to = nullptr;
    // The source is opened for reading only, which has to be enough for a copy.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"From", 0, KEY_READ, &from), ERROR_SUCCESS);
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"To", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &to,
                              nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(Usr_CopyRegistryTree(to, from), 1);
    RegCloseKey(from);
    RegCloseKey(to);
    std::vector<BYTE> bytes;
    DWORD type = 0;
    ASSERT_TRUE(UserValue(u"To", u"Text", &bytes, &type));
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    ASSERT_TRUE(UserValue(u"To", nullptr, &bytes));
    EXPECT_EQ(bytes, (std::vector<BYTE>{0x40, 0, 0, 0}));
    ASSERT_TRUE(UserValue(u"To\\A\\B", u"Deep", &bytes));
    EXPECT_EQ(bytes, (std::vector<BYTE>{9, 0, 0, 0}));
    ASSERT_TRUE(UserValue(u"To\\C", u"Empty", &bytes));
    EXPECT_TRUE(bytes.empty());

    EXPECT_EQ(Usr_DeleteRegistryTree(HKEY_CURRENT_USER, u"From"), 1);
    EXPECT_FALSE(KeyExists(u"From"));
    EXPECT_TRUE(KeyExists(u"To\\A\\B"));
    // Deleting a tree that is already gone reports 0.
    EXPECT_EQ(Usr_DeleteRegistryTree(HKEY_CURRENT_USER, u"From"), 0);
}

}  // namespace
