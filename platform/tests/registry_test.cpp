// The registry as the driver code sees it: answers and sizes of the calls, name case rules,
// enumeration order, per-user hives, and one store shared with other processes and restarts.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <sqlite3.h>
#include <windows.h>

#include "build_paths.h"
#include "database_file.h"
#include "machine_test.h"
#include "plat/machine.h"

extern char** environ;

namespace {

class Registry : public MachineTest {
  protected:
    HKEY Create(HKEY root, const char16_t* path, DWORD* disposition = nullptr) {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExW(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                  nullptr, &key, disposition),
                  ERROR_SUCCESS);
        return key;
    }
};

// A key made in a transaction, as the page store makes its log keys.
LONG CreateTransacted(HKEY parent, const char16_t* path, HANDLE transaction, HKEY* key,
                      DWORD* disposition) {
    return RegCreateKeyTransactedW(parent, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key,
                                   disposition, transaction, nullptr);
}

LONG SetBytes(HKEY key, const char16_t* name, DWORD type, const void* data, size_t size) {
    return RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data),
                          static_cast<DWORD>(size));
}

// A REG_SZ written with its terminator, as the driver writes its texts.
LONG SetText(HKEY key, const char16_t* name, std::u16string_view text) {
    std::u16string s(text);
    return SetBytes(key, name, REG_SZ, s.c_str(), (s.size() + 1) * sizeof(WCHAR));
}

LONG SetDword(HKEY key, const char16_t* name, DWORD value) {
    return SetBytes(key, name, REG_DWORD, &value, sizeof(value));
}

// The text of a REG_SZ value, or "<error n>".
std::u16string QueryText(HKEY key, const char16_t* name) {
    WCHAR buffer[256] = {};
    DWORD size = sizeof(buffer) - sizeof(WCHAR), type = 0;
    LONG err = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    if (err != ERROR_SUCCESS) return u"<error " + plat::FromUtf8(std::to_string(err)) + u">";
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    return buffer;
}

std::vector<std::u16string> SubKeys(HKEY key) {
    std::vector<std::u16string> names;
    for (DWORD i = 0;; ++i) {
        WCHAR name[256];
        DWORD length = 256;
        LONG err = RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (err == ERROR_NO_MORE_ITEMS) break;
        EXPECT_EQ(err, ERROR_SUCCESS);
        if (err != ERROR_SUCCESS) break;
        names.emplace_back(name, length);
    }
    return names;
}

std::vector<std::u16string> ValueNames(HKEY key) {
    std::vector<std::u16string> names;
    for (DWORD i = 0;; ++i) {
        WCHAR name[256];
        DWORD length = 256;
        LONG err = RegEnumValueW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (err == ERROR_NO_MORE_ITEMS) break;
        EXPECT_EQ(err, ERROR_SUCCESS);
        if (err != ERROR_SUCCESS) break;
        names.emplace_back(name, length);
    }
    return names;
}

using Names = std::vector<std::u16string>;

TEST_F(Registry, QueryAnswersSizesAndMoreData) {
    HKEY key = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vq");
    ASSERT_EQ(SetText(key, u"Terminated", u"abc"), ERROR_SUCCESS);
    const char16_t bare[] = u"abc";
    ASSERT_EQ(SetBytes(key, u"Bare", REG_SZ, bare, 6), ERROR_SUCCESS);  // stored without 0

    struct Case {
        const char16_t* name;
        bool withBuffer;
        DWORD given;
        LONG result;
        DWORD size;
    } cases[] = {
        {u"Terminated", false, 0, ERROR_SUCCESS, 8},  // size query with a null buffer
        {u"Terminated", true, 7, ERROR_MORE_DATA, 8},
        {u"Terminated", true, 8, ERROR_SUCCESS, 8},
        {u"Terminated", true, 100, ERROR_SUCCESS, 8},
        {u"Bare", false, 0, ERROR_SUCCESS, 6},
        {u"Bare", true, 6, ERROR_SUCCESS, 6},
        {u"Missing", true, 100, ERROR_FILE_NOT_FOUND, 100},
    };
    for (const auto& c : cases) {
        BYTE buffer[100];
        DWORD size = c.given, type = 0;
        EXPECT_EQ(
            RegQueryValueExW(key, c.name, nullptr, &type, c.withBuffer ? buffer : nullptr, &size),
            c.result)
            << plat::ToUtf8(c.name) << " " << c.given;
        EXPECT_EQ(size, c.size) << plat::ToUtf8(c.name) << " " << c.given;
        if (c.result != ERROR_FILE_NOT_FOUND) {
            EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
        }
    }
    // Existence check with neither buffer nor size; a buffer without a size is refused.
    EXPECT_EQ(RegQueryValueExW(key, u"Bare", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    BYTE b[4];
    EXPECT_EQ(RegQueryValueExW(key, u"Bare", nullptr, nullptr, b, nullptr),
              ERROR_INVALID_PARAMETER);
    RegCloseKey(key);
}

TEST_F(Registry, EveryTypeComesBackAsStored) {
    HKEY key = Create(HKEY_CURRENT_USER, u"Types");
    const char16_t multi[] = u"one\0two\0";  // two strings and the closing empty one
    const BYTE binary[] = {0, 1, 2, 0xFF};
    const char16_t expand[] = u"%TEMP%\\x";
    DWORD dword = 0x12345678;
    struct Case {
        const char16_t* name;
        DWORD type;
        const void* data;
        size_t size;
    } cases[] = {
        {u"sz", REG_SZ, u"text", 10},        {u"expand", REG_EXPAND_SZ, expand, sizeof(expand)},
        {u"bin", REG_BINARY, binary, 4},     {u"dword", REG_DWORD, &dword, 4},
        {u"multi", REG_MULTI_SZ, multi, 18}, {u"empty", REG_BINARY, nullptr, 0},
        {u"odd type", 0x4711, binary, 3},
    };
    for (const auto& c : cases)
        ASSERT_EQ(SetBytes(key, c.name, c.type, c.data, c.size), ERROR_SUCCESS);
    for (const auto& c : cases) {
        BYTE buffer[64];
        DWORD size = sizeof(buffer), type = 0;
        ASSERT_EQ(RegQueryValueExW(key, c.name, nullptr, &type, buffer, &size), ERROR_SUCCESS);
        EXPECT_EQ(type, c.type) << plat::ToUtf8(c.name);
        ASSERT_EQ(size, c.size) << plat::ToUtf8(c.name);
        if (c.size) {
            EXPECT_EQ(std::memcmp(buffer, c.data, c.size), 0) << plat::ToUtf8(c.name);
        }
    }
    // A null data pointer with a size is an access fault on Windows, not an empty value; a size
    // past 1 MiB is refused before anything is read.
    EXPECT_EQ(SetBytes(key, u"bad", REG_BINARY, nullptr, 4), ERROR_NOACCESS);
    std::vector<BYTE> huge((1u << 20) + 1);
    EXPECT_EQ(SetBytes(key, u"huge", REG_BINARY, huge.data(), huge.size()),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(SetBytes(key, u"huge", REG_BINARY, huge.data(), huge.size() - 1), ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST_F(Registry, NamesIgnoreCaseAndKeepTheFirstSpelling) {
    DWORD disposition = 0;
    HKEY key = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Quoratek\\Ключ", &disposition);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    RegCloseKey(key);
    key = Create(HKEY_LOCAL_MACHINE, u"software\\QUORATEK\\КЛЮЧ\\", &disposition);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));

    ASSERT_EQ(SetText(key, u"PrinterName", u"first"), ERROR_SUCCESS);
    ASSERT_EQ(SetText(key, u"PRINTERNAME", u"second"), ERROR_SUCCESS);
    EXPECT_EQ(QueryText(key, u"printername"), u"second");
    EXPECT_EQ(ValueNames(key), Names{u"PrinterName"});
    RegCloseKey(key);

    HKEY parent = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\quoratek", 0, KEY_READ, &parent),
              ERROR_SUCCESS);
    EXPECT_EQ(SubKeys(parent), Names{u"Ключ"});
    RegCloseKey(parent);
}

// Paths of every depth around the longest one a single query follows: a key is made below an
// existing part of its path or with the whole path, told new then existing, found again by its
// path, refused deletion while it has a sub-key, and deleted.
TEST_F(Registry, KeysOfEveryPathDepthAreMadeFoundAndDeleted) {
    for (int depth = 1; depth <= 11; ++depth) {
        SCOPED_TRACE(depth);
        std::u16string path = u"D" + plat::FromUtf8(std::to_string(depth));
        for (int level = 1; level < depth; ++level)
            path += u"\\L" + plat::FromUtf8(std::to_string(level));
        // Half the paths exist down to the parent before the key is made.
        if (depth % 2 == 0 && depth > 1) {
            HKEY parent = Create(HKEY_LOCAL_MACHINE, path.substr(0, path.rfind(u'\\')).c_str());
            RegCloseKey(parent);
        }
        DWORD disposition = 0;
        HKEY key = Create(HKEY_LOCAL_MACHINE, path.c_str(), &disposition);
        EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
        ASSERT_EQ(SetText(key, u"At", u"here"), ERROR_SUCCESS);
        RegCloseKey(key);
        key = Create(HKEY_LOCAL_MACHINE, path.c_str(), &disposition);
        EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
        HKEY child = Create(key, u"Child");
        RegCloseKey(child);
        RegCloseKey(key);

        HKEY found = nullptr;
        ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &found),
                  ERROR_SUCCESS);
        EXPECT_EQ(QueryText(found, u"At"), u"here");
        EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, path.c_str()), ERROR_ACCESS_DENIED);
        EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, (path + u"\\CHILD").c_str()), ERROR_SUCCESS);
        EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, (path + u"\\Child").c_str()),
                  ERROR_FILE_NOT_FOUND);
        EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, path.c_str()), ERROR_SUCCESS);
        EXPECT_EQ(QueryText(found, u"At"), u"<error 1018>");  // ERROR_KEY_DELETED
        RegCloseKey(found);
        EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &found),
                  ERROR_FILE_NOT_FOUND);
    }
}

TEST_F(Registry, KeysEnumerateByNameAndValuesByCreation) {
    HKEY key = Create(HKEY_CURRENT_USER, u"Order");
    for (const char16_t* name : {u"b", u"C", u"a"})
        RegCloseKey(Create(key, name));
    EXPECT_EQ(SubKeys(key), (Names{u"a", u"b", u"C"}));
    RegCloseKey(Create(key, u"B2"));
    EXPECT_EQ(SubKeys(key), (Names{u"a", u"b", u"B2", u"C"}));
    ASSERT_EQ(RegDeleteKeyW(key, u"b"), ERROR_SUCCESS);
    EXPECT_EQ(SubKeys(key), (Names{u"a", u"B2", u"C"}));
    RegCloseKey(Create(key, u"b"));

    // Listed after each change: a listing read before a change is not what the next one answers.
    for (const char16_t* name : {u"z", u"y", u"x"})
        ASSERT_EQ(SetDword(key, name, 1), ERROR_SUCCESS);
    EXPECT_EQ(ValueNames(key), (Names{u"z", u"y", u"x"}));
    ASSERT_EQ(SetDword(key, u"z", 2), ERROR_SUCCESS);  // overwriting keeps the place
    EXPECT_EQ(ValueNames(key), (Names{u"z", u"y", u"x"}));
    ASSERT_EQ(RegDeleteValueW(key, u"y"), ERROR_SUCCESS);
    EXPECT_EQ(ValueNames(key), (Names{u"z", u"x"}));
    ASSERT_EQ(SetDword(key, u"y", 3), ERROR_SUCCESS);  // a new value goes last
    EXPECT_EQ(ValueNames(key), (Names{u"z", u"x", u"y"}));
    RegCloseKey(key);
}

TEST_F(Registry, EnumerationBuffersAndTheEnd) {
    HKEY key = Create(HKEY_CURRENT_USER, u"Enum");
    RegCloseKey(Create(key, u"Sub"));
    const BYTE data[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    ASSERT_EQ(SetBytes(key, u"Value", REG_BINARY, data, sizeof(data)), ERROR_SUCCESS);

    WCHAR name[8];
    BYTE buffer[16];
    DWORD length = 3, size = sizeof(buffer), type = 0;  // "Sub" needs 4 with the terminator
    EXPECT_EQ(RegEnumKeyExW(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_MORE_DATA);
    length = 4;
    EXPECT_EQ(RegEnumKeyExW(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(std::u16string(name), u"Sub");
    length = 8;
    EXPECT_EQ(RegEnumKeyExW(key, 1, name, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);

    length = 5;  // "Value" needs 6
    EXPECT_EQ(RegEnumValueW(key, 0, name, &length, nullptr, &type, buffer, &size), ERROR_MORE_DATA);
    length = 8, size = 9;
    EXPECT_EQ(RegEnumValueW(key, 0, name, &length, nullptr, &type, buffer, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 10u);  // the size it needs
    length = 8, size = 0;
    EXPECT_EQ(RegEnumValueW(key, 0, name, &length, nullptr, &type, nullptr, &size),
              ERROR_SUCCESS);  // size query
    EXPECT_EQ(size, 10u);
    length = 8, size = sizeof(buffer);
    EXPECT_EQ(RegEnumValueW(key, 0, name, &length, nullptr, &type, buffer, &size), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(name, length), u"Value");
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(size, 10u);
    EXPECT_EQ(std::memcmp(buffer, data, 10), 0);
    length = 8;
    EXPECT_EQ(RegEnumValueW(key, 1, name, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);
    RegCloseKey(key);
}

// Values of more bytes than are held in memory at once are listed whole and in order too, again
// and again; once values are deleted down to fewer bytes, the listing is what is left.
TEST_F(Registry, AKeyOfManyLargeValuesIsListedWhole) {
    HKEY key = Create(HKEY_CURRENT_USER, u"Large");
    std::vector<BYTE> bytes(3000);
    const auto name = [](int i) { return u"v" + plat::FromUtf8(std::to_string(i)); };
    for (int i = 0; i < 40; ++i) {
        std::fill(bytes.begin(), bytes.end(), static_cast<BYTE>(i));
        ASSERT_EQ(SetBytes(key, name(i).c_str(), REG_BINARY, bytes.data(),
                           static_cast<DWORD>(bytes.size())),
                  ERROR_SUCCESS);
    }
    const auto listedWhole = [&](int values) {
        for (int i = 0; i <= values; ++i) {
            WCHAR listed[16];
            DWORD length = 16, type = 0, size = static_cast<DWORD>(bytes.size());
            const LONG err =
                RegEnumValueW(key, i, listed, &length, nullptr, &type, bytes.data(), &size);
            if (i == values) {
                EXPECT_EQ(err, ERROR_NO_MORE_ITEMS);
                break;
            }
            ASSERT_EQ(err, ERROR_SUCCESS) << i;
            EXPECT_EQ(std::u16string(listed, length), name(i));
            EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
            EXPECT_EQ(size, 3000u);
            EXPECT_EQ(std::count(bytes.begin(), bytes.end(), static_cast<BYTE>(i)), 3000) << i;
        }
    };
    for (int twice = 0; twice < 2; ++twice)
        listedWhole(40);
    for (int i = 10; i < 40; ++i)
        ASSERT_EQ(RegDeleteValueW(key, name(i).c_str()), ERROR_SUCCESS);
    for (int twice = 0; twice < 2; ++twice)
        listedWhole(10);
    RegCloseKey(key);
}

TEST_F(Registry, DefaultValueByNullOrEmptyName) {
    HKEY key = Create(HKEY_CURRENT_USER, u"Phonebook");
    ASSERT_EQ(SetText(key, nullptr, u"C:\\Book"), ERROR_SUCCESS);
    EXPECT_EQ(QueryText(key, u""), u"C:\\Book");
    ASSERT_EQ(SetText(key, u"", u"C:\\Other"), ERROR_SUCCESS);
    EXPECT_EQ(QueryText(key, nullptr), u"C:\\Other");
    EXPECT_EQ(ValueNames(key), Names{u""});
    EXPECT_EQ(RegDeleteValueW(key, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueW(key, u""), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);

    // The old call sets a sub-key's default value from the text alone; its size is ignored.
    ASSERT_EQ(RegSetValueW(HKEY_CURRENT_USER, u"Work\\Folder", REG_SZ, u"C:\\Work", 522),
              ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Work\\Folder", 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExW(key, nullptr, nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 16u);
    EXPECT_EQ(QueryText(key, nullptr), u"C:\\Work");
    RegCloseKey(key);
}

TEST_F(Registry, DeleteKeyTakesOnlyLeaves) {
    HKEY tree = Create(HKEY_CURRENT_USER, u"Tree\\Leaf");
    ASSERT_EQ(SetDword(tree, u"v", 1), ERROR_SUCCESS);
    RegCloseKey(tree);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Tree"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"TREE\\leaf"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Tree\\Leaf"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Tree"), ERROR_SUCCESS);
    // The deleted key's values went with it.
    tree = Create(HKEY_CURRENT_USER, u"Tree\\Leaf");
    EXPECT_EQ(ValueNames(tree), Names{});
    RegCloseKey(tree);
    EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u""), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, nullptr), ERROR_INVALID_PARAMETER);
}

TEST_F(Registry, AHandleToADeletedKeyAnswersKeyDeleted) {
    HKEY held = Create(HKEY_CURRENT_USER, u"Gone");
    ASSERT_EQ(SetDword(held, u"v", 1), ERROR_SUCCESS);
    RegCloseKey(Create(held, u"Sub"));
    // Listed before, it is not listed after.
    EXPECT_EQ(ValueNames(held), Names{u"v"});
    EXPECT_EQ(SubKeys(held), Names{u"Sub"});
    ASSERT_EQ(RegDeleteKeyW(held, u"Sub"), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Gone"), ERROR_SUCCESS);
    // Made again under the same name, it is another key: the old handle does not reach it.
    HKEY again = Create(HKEY_CURRENT_USER, u"Gone");
    ASSERT_EQ(SetDword(again, u"v", 1), ERROR_SUCCESS);
    WCHAR name[8];
    DWORD length = 8;
    HKEY sub = nullptr;
    EXPECT_EQ(RegQueryValueExW(held, u"v", nullptr, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
    EXPECT_EQ(SetDword(held, u"w", 1), ERROR_KEY_DELETED);
    EXPECT_EQ(RegEnumValueW(held, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_KEY_DELETED);
    length = 8;
    EXPECT_EQ(RegEnumKeyExW(held, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_KEY_DELETED);
    EXPECT_EQ(RegCreateKeyExW(held, u"Sub", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr),
              ERROR_KEY_DELETED);
    EXPECT_EQ(RegCloseKey(held), ERROR_SUCCESS);
    EXPECT_EQ(ValueNames(again), Names{u"v"});
    RegCloseKey(again);
}

// Keys created in a transaction and the values set through them reach the registry together at
// its commit; before it nothing is there, and a rollback or a failed commit leaves nothing.
TEST_F(Registry, ATransactionWritesItsKeysAndValuesTogetherAtTheCommit) {
    HANDLE transaction = CreateTransaction(nullptr, nullptr, 0, 0, 0, 0, nullptr);
    ASSERT_NE(transaction, INVALID_HANDLE_VALUE);
    HKEY entry = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(CreateTransacted(HKEY_LOCAL_MACHINE, u"Software\\Log\\A", transaction, &entry,
                               &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    EXPECT_EQ(SetText(entry, nullptr, u"[stamp]"), ERROR_SUCCESS);
    EXPECT_EQ(SetDword(entry, u"Id", 7), ERROR_SUCCESS);
    HKEY seen = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Log", 0, KEY_READ, &seen),
              ERROR_FILE_NOT_FOUND);
    ASSERT_TRUE(CommitTransaction(transaction));
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Log\\A", 0, KEY_READ, &seen),
              ERROR_SUCCESS);
    EXPECT_EQ(QueryText(seen, nullptr), u"[stamp]");
    EXPECT_EQ(ValueNames(seen), (Names{u"", u"Id"}));
    RegCloseKey(seen);
    // The transaction is over: neither a write through its key nor a second commit is taken.
    EXPECT_EQ(SetDword(entry, u"Late", 1), ERROR_TRANSACTION_NOT_ACTIVE);
    EXPECT_FALSE(CommitTransaction(transaction));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TRANSACTION_NOT_ACTIVE));
    EXPECT_EQ(RegCloseKey(entry), ERROR_SUCCESS);
    CloseHandle(transaction);

    // A rollback, and a commit that fails on one write, leave none of the writes.
    HKEY parent = Create(HKEY_LOCAL_MACHINE, u"Software\\Parent");
    for (bool rollback : {true, false}) {
        SCOPED_TRACE(rollback ? "rollback" : "failed commit");
        transaction = CreateTransaction(nullptr, nullptr, 0, 0, 0, 0, nullptr);
        ASSERT_EQ(
            CreateTransacted(HKEY_LOCAL_MACHINE, u"Software\\Log\\B", transaction, &entry, nullptr),
            ERROR_SUCCESS);
        EXPECT_EQ(SetDword(entry, u"Id", 8), ERROR_SUCCESS);
        RegCloseKey(entry);
        ASSERT_EQ(CreateTransacted(parent, u"C", transaction, &entry, nullptr), ERROR_SUCCESS);
        RegCloseKey(entry);
        if (rollback) {
            EXPECT_TRUE(RollbackTransaction(transaction));
        } else {
            ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Software\\Parent"), ERROR_SUCCESS);
            EXPECT_FALSE(CommitTransaction(transaction));
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_KEY_DELETED));
        }
        CloseHandle(transaction);
        EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Log\\B", 0, KEY_READ, &seen),
                  ERROR_FILE_NOT_FOUND);
    }
    RegCloseKey(parent);
}

// Keys made in one transaction with more values than one statement writes keep every value,
// in the order first written, under its first spelling with its last data; a value of another
// key set in between goes to that key alone.
TEST_F(Registry, KeysMadeInOneTransactionKeepEveryValueInOrder) {
    HANDLE transaction = CreateTransaction(nullptr, nullptr, 0, 0, 0, 0, nullptr);
    HKEY first = nullptr, second = nullptr;
    ASSERT_EQ(CreateTransacted(HKEY_LOCAL_MACHINE, u"Software\\Many\\First", transaction, &first,
                               nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(CreateTransacted(HKEY_LOCAL_MACHINE, u"Software\\Many\\Second", transaction, &second,
                               nullptr),
              ERROR_SUCCESS);
    Names expected;
    for (int i = 0; i < 12; ++i) {
        const std::u16string name = u"V" + plat::FromUtf8(std::to_string(11 - i));
        ASSERT_EQ(SetDword(first, name.c_str(), static_cast<DWORD>(i)), ERROR_SUCCESS);
        expected.push_back(name);
        if (i == 5) {
            ASSERT_EQ(SetText(second, u"Only", u"second"), ERROR_SUCCESS);
        }
    }
    ASSERT_EQ(SetText(first, u"v6", u"last"), ERROR_SUCCESS);  // V6's first spelling stays
    ASSERT_EQ(SetBytes(first, nullptr, REG_BINARY, nullptr, 0), ERROR_SUCCESS);
    expected.push_back(u"");
    ASSERT_TRUE(CommitTransaction(transaction));
    CloseHandle(transaction);
    RegCloseKey(first);
    RegCloseKey(second);

    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Many\\First", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    EXPECT_EQ(ValueNames(key), expected);
    EXPECT_EQ(QueryText(key, u"V6"), u"last");
    DWORD value = 0, size = sizeof value;
    EXPECT_EQ(
        RegQueryValueExW(key, u"V0", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
        ERROR_SUCCESS);
    EXPECT_EQ(value, 11u);
    size = 4;
    EXPECT_EQ(RegQueryValueExW(key, u"", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 0u);
    RegCloseKey(key);
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Many\\Second", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    EXPECT_EQ(ValueNames(key), Names{u"Only"});
    RegCloseKey(key);
}

// A key created in a transaction is told new or existing by what the registry holds when it is
// asked, whichever way its path is given.
TEST_F(Registry, ATransactedKeyIsToldNewOrExistingByWhatTheRegistryHolds) {
    HKEY software = Create(HKEY_LOCAL_MACHINE, u"Software\\Log\\Held");
    RegCloseKey(software);
    software = Create(HKEY_LOCAL_MACHINE, u"Software");
    HKEY user = Create(HKEY_CURRENT_USER, u"Software\\Mine");
    RegCloseKey(user);
    const struct {
        HKEY parent;
        const char16_t* path;
        DWORD disposition;
    } cases[] = {
        {HKEY_LOCAL_MACHINE, u"SOFTWARE\\log\\HELD", REG_OPENED_EXISTING_KEY},
        {HKEY_LOCAL_MACHINE, u"Software\\Log\\Held\\", REG_OPENED_EXISTING_KEY},
        {HKEY_LOCAL_MACHINE, u"Software\\Log\\New", REG_CREATED_NEW_KEY},
        {HKEY_LOCAL_MACHINE, u"Software\\Other\\Held", REG_CREATED_NEW_KEY},
        {software, u"Log\\Held", REG_OPENED_EXISTING_KEY},
        {software, u"Held", REG_CREATED_NEW_KEY},
        {software, u"", REG_OPENED_EXISTING_KEY},
        {HKEY_CURRENT_USER, u"software\\MINE", REG_OPENED_EXISTING_KEY},
        {HKEY_CURRENT_USER, u"Software\\Yours", REG_CREATED_NEW_KEY},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(plat::ToUtf8(c.path));
        HANDLE transaction = CreateTransaction(nullptr, nullptr, 0, 0, 0, 0, nullptr);
        HKEY entry = nullptr;
        DWORD disposition = 0;
        ASSERT_EQ(CreateTransacted(c.parent, c.path, transaction, &entry, &disposition),
                  ERROR_SUCCESS);
        EXPECT_EQ(disposition, c.disposition);
        RegCloseKey(entry);
        RollbackTransaction(transaction);
        CloseHandle(transaction);
    }
    // Another user's hive, never written, holds nothing yet.
    plat::SetCurrentUser(u"frank");
    HANDLE transaction = CreateTransaction(nullptr, nullptr, 0, 0, 0, 0, nullptr);
    HKEY entry = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(
        CreateTransacted(HKEY_CURRENT_USER, u"Software\\Mine", transaction, &entry, &disposition),
        ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    RegCloseKey(entry);
    RollbackTransaction(transaction);
    CloseHandle(transaction);
    RegCloseKey(software);
}

// A key told new in a transaction must still be new when the transaction commits: where
// another writer made it in between, the commit is refused as a conflict and writes nothing of
// the transaction, so the other writer's key and values stay as they were; of two transactions
// told the same key is new, the later commit is refused. A key made twice in one transaction is
// no conflict.
TEST_F(Registry, AKeyToldNewThatAnotherWriterMadeBeforeTheCommitRefusesTheCommit) {
    HANDLE transaction = CreateTransaction(nullptr, nullptr, 0, 0, 0, 0, nullptr);
    HKEY entry = nullptr, beside = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(CreateTransacted(HKEY_LOCAL_MACHINE, u"Software\\Log\\Name", transaction, &entry,
                               &disposition),
              ERROR_SUCCESS);
    ASSERT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    ASSERT_EQ(CreateTransacted(HKEY_LOCAL_MACHINE, u"Software\\Log\\Beside", transaction, &beside,
                               nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(SetText(entry, nullptr, u"mine"), ERROR_SUCCESS);
    EXPECT_EQ(SetDword(entry, u"Writer", 1), ERROR_SUCCESS);
    EXPECT_EQ(SetDword(beside, u"Writer", 1), ERROR_SUCCESS);

    HKEY other = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\log\\NAME");
    ASSERT_EQ(SetDword(other, u"Writer", 2), ERROR_SUCCESS);
    RegCloseKey(other);

    SetLastError(0);
    EXPECT_FALSE(CommitTransaction(transaction));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TRANSACTIONAL_CONFLICT));
    RegCloseKey(entry);
    RegCloseKey(beside);
    CloseHandle(transaction);
    HKEY log = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Log", 0, KEY_READ, &log),
              ERROR_SUCCESS);
    WCHAR name[16];
    DWORD length = 16;
    EXPECT_EQ(RegEnumKeyExW(log, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(name), u"NAME");
    length = 16;
    EXPECT_EQ(RegEnumKeyExW(log, 1, name, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);
    RegCloseKey(log);
    HKEY seen = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Log\\Name", 0, KEY_READ, &seen),
              ERROR_SUCCESS);
    EXPECT_EQ(ValueNames(seen), Names{u"Writer"});
    DWORD writer = 0, size = sizeof writer;
    EXPECT_EQ(RegQueryValueExW(seen, u"Writer", nullptr, nullptr, reinterpret_cast<BYTE*>(&writer),
                               &size),
              ERROR_SUCCESS);
    EXPECT_EQ(writer, 2u);
    RegCloseKey(seen);

    // Two transactions told the same key is new: the first to commit makes it, the other is
    // refused.
    HANDLE first = CreateTransaction(nullptr, nullptr, 0, 0, 0, 0, nullptr);
    HANDLE second = CreateTransaction(nullptr, nullptr, 0, 0, 0, 0, nullptr);
    DWORD writerOf = 1;
    for (HANDLE each : {first, second}) {
        disposition = 0;
        ASSERT_EQ(CreateTransacted(HKEY_LOCAL_MACHINE, u"Software\\Log\\Both", each, &entry,
                                   &disposition),
                  ERROR_SUCCESS);
        EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
        EXPECT_EQ(SetDword(entry, u"Writer", writerOf++), ERROR_SUCCESS);
        RegCloseKey(entry);
    }
    EXPECT_TRUE(CommitTransaction(first));
    EXPECT_FALSE(CommitTransaction(second));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TRANSACTIONAL_CONFLICT));
    CloseHandle(first);
    CloseHandle(second);
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Log\\Both", 0, KEY_READ, &seen),
              ERROR_SUCCESS);
    size = sizeof writer;
    EXPECT_EQ(RegQueryValueExW(seen, u"Writer", nullptr, nullptr, reinterpret_cast<BYTE*>(&writer),
                               &size),
              ERROR_SUCCESS);
    EXPECT_EQ(writer, 1u);
    RegCloseKey(seen);

    // Told new twice in one transaction: the second create meets the key of the first.
    transaction = CreateTransaction(nullptr, nullptr, 0, 0, 0, 0, nullptr);
    for (int i = 0; i < 2; ++i) {
        disposition = 0;
        ASSERT_EQ(CreateTransacted(HKEY_LOCAL_MACHINE, u"Software\\Log\\Twice", transaction, &entry,
                                   &disposition),
                  ERROR_SUCCESS);
        EXPECT_EQ(SetDword(entry, i == 0 ? u"First" : u"Second", 1), ERROR_SUCCESS);
        RegCloseKey(entry);
    }
    EXPECT_TRUE(CommitTransaction(transaction));
    CloseHandle(transaction);
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Log\\Twice", 0, KEY_READ, &seen),
              ERROR_SUCCESS);
    EXPECT_EQ(ValueNames(seen), (Names{u"First", u"Second"}));
    RegCloseKey(seen);
}

TEST_F(Registry, PathAndHandleErrors) {
    HKEY key = reinterpret_cast<HKEY>(0x1234);
    HKEY untouched = key;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Missing", 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, untouched);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Missing", 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);  // a user who never wrote anything
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"\\SOFTWARE", 0, nullptr, 0, KEY_WRITE, nullptr,
                              &key, nullptr),
              ERROR_BAD_PATHNAME);
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"A\\\\B", 0, nullptr, 0, KEY_WRITE, nullptr,
                              &key, nullptr),
              ERROR_BAD_PATHNAME);
    std::u16string longName(256, u'k');
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, longName.c_str(), 0, nullptr, 0, KEY_WRITE,
                              nullptr, &key, nullptr),
              ERROR_INVALID_PARAMETER);
    std::u16string longValueName(16384, u'v');
    EXPECT_EQ(SetDword(HKEY_LOCAL_MACHINE, longValueName.c_str(), 1), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegQueryValueExW(untouched, u"v", nullptr, nullptr, nullptr, nullptr),
              ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(untouched), ERROR_INVALID_HANDLE);
    // A predefined key opened without a sub-key is itself; closing it is harmless.
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, nullptr, 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(key, HKEY_LOCAL_MACHINE);
    EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
    // Errors are the result; the thread's last error stays as it was.
    SetLastError(1234);
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Nope", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(GetLastError(), 1234u);
}

TEST_F(Registry, EachUserHasACurrentUserHiveOfHisOwn) {
    plat::SetCurrentUser(u"alice");
    HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Vq");
    ASSERT_EQ(SetText(key, u"Owner", u"alice"), ERROR_SUCCESS);
    RegCloseKey(key);
    ASSERT_EQ(SetDword(HKEY_LOCAL_MACHINE, u"Shared", 7), ERROR_SUCCESS);

    plat::SetCurrentUser(u"bob");
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Vq", 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegQueryValueExW(HKEY_LOCAL_MACHINE, u"Shared", nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    key = Create(HKEY_CURRENT_USER, u"Software\\Vq");
    ASSERT_EQ(SetText(key, u"Owner", u"bob"), ERROR_SUCCESS);
    RegCloseKey(key);

    plat::SetCurrentUser(u"alice");
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Vq", 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(QueryText(key, u"Owner"), u"alice");
    RegCloseKey(key);
    // Both hives are visible under HKEY_USERS, named by their user.
    EXPECT_EQ(SubKeys(HKEY_USERS), (Names{u"alice", u"bob"}));
    ASSERT_EQ(RegOpenKeyExW(HKEY_USERS, u"bob\\Software\\Vq", 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(QueryText(key, u"Owner"), u"bob");
    RegCloseKey(key);
}

TEST_F(Registry, ClassesRootIsTheMachineClassesKey) {
    RegCloseKey(Create(HKEY_CLASSES_ROOT, u".vqp"));
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Classes\\.vqp", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST_F(Registry, TheStoreOutlivesTheProcessStateAndFollowsTheRoot) {
    HKEY key = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vq");
    ASSERT_EQ(SetText(key, u"Kept", u"yes"), ERROR_SUCCESS);
    EXPECT_TRUE(std::filesystem::exists(Root() + "/system/registry.db"));

    plat::ResetAll();  // closes the database and every handle
    EXPECT_EQ(RegQueryValueExW(key, u"Kept", nullptr, nullptr, nullptr, nullptr),
              ERROR_INVALID_HANDLE);
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vq", 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(QueryText(key, u"Kept"), u"yes");

    // Another machine root is another machine; a handle of the first does not reach into it.
    std::string other = Root() + "/other";
    std::filesystem::create_directories(other);
    plat::SetMachineRoot(other);
    EXPECT_EQ(RegQueryValueExW(key, u"Kept", nullptr, nullptr, nullptr, nullptr),
              ERROR_INVALID_HANDLE);
    HKEY there = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vq", 0, KEY_READ, &there),
              ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(std::filesystem::exists(other + "/system/registry.db"));
    plat::SetMachineRoot(Root());
    EXPECT_EQ(QueryText(key, u"Kept"), u"yes");
    RegCloseKey(key);
}

TEST_F(Registry, ThreadsOfOneProcessShareTheStore) {
    constexpr int kThreads = 4, kValues = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            HKEY key = nullptr;
            ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Threads", 0, nullptr, 0,
                                      KEY_WRITE, nullptr, &key, nullptr),
                      ERROR_SUCCESS);
            for (int i = 0; i < kValues; ++i) {
                std::u16string name = plat::FromUtf8(std::to_string(t * 100 + i));
                ASSERT_EQ(SetDword(key, name.c_str(), i), ERROR_SUCCESS);
            }
            RegCloseKey(key);
        });
    }
    for (auto& thread : threads)
        thread.join();
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Threads", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    EXPECT_EQ(ValueNames(key).size(), static_cast<size_t>(kThreads * kValues));
    RegCloseKey(key);
}

// Starts the peer program on this test's machine root, its standard input `input` when one is
// given; answers its pid.
pid_t StartPeer(const std::vector<std::string>& args, int input = -1) {
    std::vector<char*> argv;
    std::string program = VQ_REGISTRY_PEER;
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (auto& a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input >= 0) posix_spawn_file_actions_adddup2(&actions, input, 0);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// The peer's exit code, or 128 + the signal that ended it.
int WaitPeer(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs the peer program to its end: its exit code as WaitPeer answers it, -1 when it could not
// start.
int RunPeer(const std::vector<std::string>& args) {
    const pid_t pid = StartPeer(args);
    return pid > 0 ? WaitPeer(pid) : -1;
}

TEST_F(Registry, AnotherProcessWritesWhatThisOneReads) {
    // Open before the peer writes: the next call sees the peer's commit.
    HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Vq");
    ASSERT_EQ(RunPeer({Root(), plat::ToUtf8(plat::CurrentUser()), "set", "software\\VQ",
                       "StatusTool", "running"}),
              0);
    EXPECT_EQ(QueryText(key, u"StatusTool"), u"running");
    RegCloseKey(key);

    // Another user's process writes into that user's hive only.
    ASSERT_EQ(RunPeer({Root(), "carol", "set", "Software\\Vq", "StatusTool", "carol's"}), 0);
    ASSERT_EQ(RegOpenKeyExW(HKEY_USERS, u"carol\\Software\\Vq", 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(QueryText(key, u"StatusTool"), u"carol's");
    RegCloseKey(key);
}

// Paths opened and values read before are answered from memory; what another process writes
// in between, or another user's hive, is still what the next call answers.
TEST_F(Registry, AnswersReadAgainFollowAnotherProcesssWrites) {
    HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Vq");
    ASSERT_EQ(
        RegSetValueExW(key, u"StatusTool", 0, REG_SZ, reinterpret_cast<const BYTE*>(u"idle"), 10),
        ERROR_SUCCESS);
    HKEY kept = nullptr;
    for (int twice = 0; twice < 2; ++twice) {
        EXPECT_EQ(QueryText(key, u"StatusTool"), u"idle");
        EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Vq\\Kept", 0, KEY_READ, &kept),
                  ERROR_FILE_NOT_FOUND);
    }
    const std::string user = plat::ToUtf8(plat::CurrentUser());
    for (const char* path : {"Software\\VQ", "Software\\Vq\\Kept"}) {
        ASSERT_EQ(RunPeer({Root(), user, "set", path, "StatusTool", "running"}), 0);
    }
    EXPECT_EQ(QueryText(key, u"StatusTool"), u"running");
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Vq\\Kept", 0, KEY_READ, &kept),
              ERROR_SUCCESS);
    EXPECT_EQ(QueryText(kept, u"StatusTool"), u"running");
    RegCloseKey(kept);

    // The same path is another key for another user.
    plat::SetCurrentUser(u"bob");
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Vq\\Kept", 0, KEY_READ, &kept),
              ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
}

// What another process writes into other keys leaves the answers kept of a key standing; what
// it writes into that key, or a key made on a path kept as missing, is seen by the next call.
TEST_F(Registry, KeptAnswersOutliveOtherKeysWritesAndFollowTheirOwn) {
    HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Vq");
    ASSERT_EQ(SetText(key, u"StatusTool", u"idle"), ERROR_SUCCESS);
    HKEY other = Create(HKEY_CURRENT_USER, u"Software\\Other");
    ASSERT_EQ(SetText(other, u"StatusTool", u"idle"), ERROR_SUCCESS);
    const std::string user = plat::ToUtf8(plat::CurrentUser());
    struct Step {
        const char* path;  // written by the peer; null: nothing
        const char* value;
        const char16_t* seen;
        const char16_t* seenOther;
        LONG kept;      // the answer of opening Software\Vq\Kept
        Names subKeys;  // of Software\Vq
    } steps[] = {
        {nullptr, nullptr, u"idle", u"idle", ERROR_FILE_NOT_FOUND, {}},
        {"Software\\Other", "busy", u"idle", u"busy", ERROR_FILE_NOT_FOUND, {}},
        {"Software\\Vq", "running", u"running", u"busy", ERROR_FILE_NOT_FOUND, {}},
        {"Software\\Vq\\Kept", "made", u"running", u"busy", ERROR_SUCCESS, {u"Kept"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.path ? step.path : "first");
        if (step.path) {
            ASSERT_EQ(RunPeer({Root(), user, "set", step.path, "StatusTool", step.value}), 0);
        }
        for (int twice = 0; twice < 2; ++twice) {
            EXPECT_EQ(QueryText(key, u"StatusTool"), step.seen);
            EXPECT_EQ(QueryText(other, u"StatusTool"), step.seenOther);
            HKEY kept = nullptr;
            EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Vq\\Kept", 0, KEY_READ, &kept),
                      step.kept);
            if (kept) RegCloseKey(kept);
            EXPECT_EQ(SubKeys(key), step.subKeys);
        }
    }
    // A sub-key deleted by another process is not listed again.
    ASSERT_EQ(RunPeer({Root(), user, "delete", "Software\\Vq\\Kept"}), 0);
    EXPECT_EQ(SubKeys(key), Names{});
    RegCloseKey(other);
    RegCloseKey(key);
}

// SQL of another writer of the registry's database, for values A and B of the one key that
// holds an A. A value's text (two characters) rewritten, with no version moved and nothing
// logged:
std::string SetUnlogged(char name, const char* text) {
    std::string sql = "UPDATE reg_value SET data = x'";
    for (const char* c = text; *c; ++c) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%02x00", static_cast<unsigned char>(*c));
        sql += hex;
    }
    return sql + "0000' WHERE folded = x'00" + std::to_string(41 + (name - 'A')) + "';";
}
// the key's version moved on;
const std::string kKeyOfA = "(SELECT key FROM reg_value WHERE folded = x'0041')";
const std::string kBump = "INSERT INTO versions(scope, n) SELECT " + kKeyOfA +
                          ", 1 WHERE true ON CONFLICT(scope) DO UPDATE SET n = n + 1;";
// and moved on with a change of the value logged, as the registry's own writers log it.
std::string Logged(char name) {
    return kBump + "INSERT INTO changes(scope, n, item) SELECT scope, n, x'00" +
           std::to_string(41 + (name - 'A')) + "' FROM versions WHERE scope = " + kKeyOfA + ";";
}

// A key with values A ("a1") and B ("b1"), and another writer's connection to the registry's
// database.
class RegistryBesideAnotherWriter : public Registry {
  protected:
    void SetUp() override {
        Registry::SetUp();
        key = Create(HKEY_CURRENT_USER, u"Software\\Vq");
        ASSERT_EQ(SetText(key, u"A", u"a1"), ERROR_SUCCESS);
        ASSERT_EQ(SetText(key, u"B", u"b1"), ERROR_SUCCESS);
        ASSERT_EQ(sqlite3_open((Root() + "/system/registry.db").c_str(), &db), SQLITE_OK);
        sqlite3_busy_timeout(db, 10000);
    }
    void TearDown() override {
        sqlite3_close(db);
        if (key) RegCloseKey(key);
        Registry::TearDown();
    }
    HKEY key = nullptr;
    sqlite3* db = nullptr;
};

// After another writer's commit to a key, the answers kept of its values that the key's log
// names no change of are handed out again without a read; the changes below that no log names
// show which answers were read again. The registry's own writers log each value they change at
// the key's new version; a writer that moves the version on without a log entry has every value
// of the key read again.
TEST_F(RegistryBesideAnotherWriter, AfterAnotherWritersCommitOnlyTheValuesItsLogNamesAreReadAgain) {
    const std::string user = plat::ToUtf8(plat::CurrentUser());
    struct Step {
        const char* what;
        std::string sql;    // run by this test's own connection
        const char* peerB;  // then written to B by another process; null: none
        const char16_t *a, *b;
    } steps[] = {
        {"A and B rewritten, only A logged",
         SetUnlogged('A', "a2") + SetUnlogged('B', "b2") + Logged('A'), nullptr, u"a2", u"b1"},
        {"A rewritten unlogged, then B set by another process", SetUnlogged('A', "a3"), "b4", u"a2",
         u"b4"},
        {"B rewritten, the version moved with no entry", SetUnlogged('B', "b5") + kBump, nullptr,
         u"a3", u"b5"},
    };
    EXPECT_EQ(QueryText(key, u"A"), u"a1");
    EXPECT_EQ(QueryText(key, u"B"), u"b1");
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_TRUE(CommitAsAnotherWriter(db, step.sql));
        if (step.peerB) {
            ASSERT_EQ(RunPeer({Root(), user, "set", "Software\\Vq", "B", step.peerB}), 0);
        }
        for (int twice = 0; twice < 2; ++twice) {
            EXPECT_EQ(QueryText(key, u"A"), step.a);
            EXPECT_EQ(QueryText(key, u"B"), step.b);
        }
    }
}

// A key's values listed again are answered from memory while the key's version stands (a rewrite
// that moves none shows it), and read again once another writer's commit or another process's
// write moves it on: the listing then names what that writer left, each value with its bytes.
TEST_F(RegistryBesideAnotherWriter, AListingOfAKeysValuesFollowsAnotherWritersCommits) {
    const auto listing = [&] {
        std::u16string all;
        for (const std::u16string& name : ValueNames(key))
            all += name + u"=" + QueryText(key, name.c_str()) + u";";
        return all;
    };
    const auto data = [&](DWORD index) {
        WCHAR name[8], text[8] = {};
        DWORD length = 8, size = sizeof text - sizeof(WCHAR);
        const LONG err = RegEnumValueW(key, index, name, &length, nullptr, nullptr,
                                       reinterpret_cast<BYTE*>(text), &size);
        return err == ERROR_SUCCESS ? std::u16string(text) : u"<error>";
    };
    const std::string user = plat::ToUtf8(plat::CurrentUser());
    EXPECT_EQ(listing(), u"A=a1;B=b1;");
    struct Step {
        const char* what;
        std::string sql;                 // run by this test's own connection
        const char* peerC;               // then written to C by another process; null: none
        const char16_t *first, *second;  // the bytes listed at 0 and 1
        const char16_t* names;
    } steps[] = {
        {"B rewritten, no version moved", SetUnlogged('B', "b2"), nullptr, u"a1", u"b1", u"AB"},
        {"A rewritten and logged", SetUnlogged('A', "a3") + Logged('A'), nullptr, u"a3", u"b2",
         u"AB"},
        {"C set by another process", "", "c4", u"a3", u"b2", u"ABC"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (!step.sql.empty()) {
            ASSERT_TRUE(CommitAsAnotherWriter(db, step.sql));
        }
        if (step.peerC) {
            ASSERT_EQ(RunPeer({Root(), user, "set", "Software\\Vq", "C", step.peerC}), 0);
        }
        for (int twice = 0; twice < 2; ++twice) {
            EXPECT_EQ(data(0), step.first);
            EXPECT_EQ(data(1), step.second);
            std::u16string names;
            for (const std::u16string& name : ValueNames(key))
                names += name;
            EXPECT_EQ(names, step.names);
        }
    }
    EXPECT_EQ(data(2), u"c4");
}

// A value read lately that another writer's commit changed is read again by the one read that
// vouches for its key's other values, at that commit: asked for after another value of the key,
// it answers as of that commit, which a later rewrite that moves no version and logs nothing
// shows. A value deleted so is answered missing.
TEST_F(RegistryBesideAnotherWriter, AValueChangedElsewhereIsReadAgainWithItsKeysOtherValues) {
    EXPECT_EQ(QueryText(key, u"A"), u"a1");
    EXPECT_EQ(QueryText(key, u"B"), u"b1");
    struct Step {
        const char* what;
        std::string sql, after;  // committed, then committed once B is answered
        const char16_t* a;
    } steps[] = {
        {"A rewritten", SetUnlogged('A', "a2") + Logged('A'), SetUnlogged('A', "a3"), u"a2"},
        {"A deleted", Logged('A') + "DELETE FROM reg_value WHERE folded = x'0041';", "",
         u"<error 2>"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_TRUE(CommitAsAnotherWriter(db, step.sql));
        EXPECT_EQ(QueryText(key, u"B"), u"b1");
        if (!step.after.empty()) {
            ASSERT_TRUE(CommitAsAnotherWriter(db, step.after));
        }
        EXPECT_EQ(QueryText(key, u"A"), step.a);
    }
}

// A key made with its values in one transaction and a key deleted by another process: the
// answers kept of each follow what the other process does.
TEST_F(Registry, KeptAnswersFollowAKeyMadeInATransactionAndOneDeletedElsewhere) {
    HANDLE transaction = CreateTransaction(nullptr, nullptr, 0, 0, 0, 0, nullptr);
    HKEY made = nullptr;
    ASSERT_EQ(
        CreateTransacted(HKEY_CURRENT_USER, u"Software\\Vq\\Made", transaction, &made, nullptr),
        ERROR_SUCCESS);
    ASSERT_EQ(SetText(made, u"StatusTool", u"idle"), ERROR_SUCCESS);
    RegCloseKey(made);
    ASSERT_TRUE(CommitTransaction(transaction));
    CloseHandle(transaction);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Vq\\Made", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    EXPECT_EQ(QueryText(key, u"StatusTool"), u"idle");
    EXPECT_EQ(QueryText(key, u"Missing"), u"<error 2>");

    const std::string user = plat::ToUtf8(plat::CurrentUser());
    ASSERT_EQ(RunPeer({Root(), user, "set", "Software\\Vq\\Made", "StatusTool", "running"}), 0);
    EXPECT_EQ(QueryText(key, u"StatusTool"), u"running");
    EXPECT_EQ(QueryText(key, u"Missing"), u"<error 2>");

    ASSERT_EQ(RunPeer({Root(), user, "delete", "Software\\Vq\\Made"}), 0);
    for (int twice = 0; twice < 2; ++twice) {
        EXPECT_EQ(QueryText(key, u"StatusTool"), u"<error 1018>");  // ERROR_KEY_DELETED
        EXPECT_EQ(QueryText(key, u"Missing"), u"<error 1018>");
    }
    RegCloseKey(key);
}

// A name's stored and folded forms in hex, as the store keeps them: UTF-16LE as given, and the
// case-folded code units big-endian.
std::string StoredHex(std::u16string_view name) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    for (char16_t c : name)
        for (unsigned byte : {c & 0xFFu, unsigned(c) >> 8})
            hex += {kDigits[byte >> 4], kDigits[byte & 15]};
    return "x'" + hex + "'";
}
std::string FoldedHex(std::u16string_view name) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    for (char16_t c : name) {
        const unsigned f = plat::FoldCase(c);
        for (unsigned byte : {f >> 8, f & 0xFFu})
            hex += {kDigits[byte >> 4], kDigits[byte & 15]};
    }
    return "x'" + hex + "'";
}

int64_t NumberFromFile(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    int64_t n = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW) {
            n = sqlite3_column_int64(s, 0);
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return n;
}

// The machine root's registry file made by raw SQL, as an earlier build left it.
void WriteRawStore(const std::string& root, const std::string& sql) {
    std::filesystem::create_directories(root + "/system");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((root + "/system/registry.db").c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
        << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}

// A key row of the earlier tables: its id, its parent's id, its name as stored and folded.
std::string EarlierKeyRow(int id, int parent, std::u16string_view name) {
    return "(" + std::to_string(id) + ", " + std::to_string(parent) + ", " + StoredHex(name) +
           ", " + FoldedHex(name) + ")";
}

// A registry store as the earlier registry wrote it, whose triggers moved the versions on and
// whose keys took their ids from SQLite's sequence: under the user's hive Software\\Vq with the
// values StatusTool = "idle" and Second = "2" and the sub-key Gone; ids up to 40 were handed
// out, and a versions row of a deleted key is left over.
void WriteEarlierStore(const std::string& root, const std::u16string& user) {
    auto value = [](int id, int key, std::u16string_view name, std::u16string_view text) {
        std::u16string data(text);
        data += u'\0';
        return "(" + std::to_string(id) + ", " + std::to_string(key) + ", " + StoredHex(name) +
               ", " + FoldedHex(name) + ", 1, " + StoredHex(data) + ")";
    };
    // The earlier triggers, one bump of a scope each.
    auto bump = [](const std::string& scope) {
        return " INSERT INTO versions(scope, n) SELECT " + scope + ", 0 WHERE " + scope +
               " IS NOT NULL AND NOT EXISTS (SELECT 1 FROM versions WHERE scope = " + scope +
               "); UPDATE versions SET n = n + 1 WHERE scope = " + scope + ";";
    };
    std::string old =
        "PRAGMA journal_mode=WAL; BEGIN;"
        "CREATE TABLE reg_key(id INTEGER PRIMARY KEY AUTOINCREMENT, parent INTEGER NOT NULL,"
        " name BLOB NOT NULL, folded BLOB NOT NULL, UNIQUE(parent, folded));"
        "CREATE TABLE reg_value(id INTEGER PRIMARY KEY AUTOINCREMENT, key INTEGER NOT NULL,"
        " name BLOB NOT NULL, folded BLOB NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL,"
        " UNIQUE(key, folded));"
        "CREATE TABLE versions(scope INTEGER PRIMARY KEY, n INTEGER NOT NULL);";
    old += "INSERT INTO reg_key(id, parent, name, folded) VALUES" +
           EarlierKeyRow(1, 0, u"MACHINE") + "," + EarlierKeyRow(2, 0, u"USERS") + "," +
           EarlierKeyRow(10, 2, user) + "," + EarlierKeyRow(11, 10, u"Software") + "," +
           EarlierKeyRow(12, 11, u"Vq") + "," + EarlierKeyRow(13, 12, u"Gone") + ";";
    old += "INSERT INTO reg_value(id, key, name, folded, type, data) VALUES" +
           value(3, 12, u"StatusTool", u"idle") + "," + value(5, 12, u"Second", u"2") + ";";
    old +=
        "UPDATE sqlite_sequence SET seq = 40 WHERE name = 'reg_key';"
        "INSERT INTO versions(scope, n) VALUES (0, 7), (12, 3), (35, 2);";
    for (const char* op : {"INSERT", "UPDATE"}) {
        old += std::string("CREATE TRIGGER version_reg_value_") + op + " AFTER " + op +
               " ON reg_value BEGIN" + bump("NEW.key") + " END;";
    }
    old += "CREATE TRIGGER version_reg_value_DELETE AFTER DELETE ON reg_value BEGIN" +
           bump("OLD.key") + " END;";
    old +=
        "CREATE TRIGGER version_reg_key_INSERT AFTER INSERT ON reg_key BEGIN" + bump("0") + " END;";
    old += "CREATE TRIGGER version_reg_key_DELETE AFTER DELETE ON reg_key BEGIN" + bump("0") +
           bump("OLD.id") + " END;";
    old += "PRAGMA user_version=2; COMMIT;";
    WriteRawStore(root, old);
}

// Where this store is taken up, its keys, values and their order remain, ids handed out before
// are not handed out again, and the answers kept of its keys still follow what another process
// writes or deletes.
TEST_F(Registry, AStoreOfTheEarlierSchemaIsTakenUpAndItsVersionsStillMove) {
    const std::string file = Root() + "/system/registry.db";
    const std::u16string user = plat::CurrentUser();
    WriteEarlierStore(Root(), user);
    if (HasFatalFailure()) return;
    HKEY vq = nullptr, gone = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Vq", 0, KEY_READ, &vq), ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Vq\\Gone", 0, KEY_READ, &gone),
              ERROR_SUCCESS);
    EXPECT_EQ(QueryText(vq, u"StatusTool"), u"idle");
    EXPECT_EQ(QueryText(gone, u"StatusTool"), u"<error 2>");
    HKEY made = Create(HKEY_CURRENT_USER, u"Software\\Vq\\Made");
    ASSERT_EQ(SetText(vq, u"Third", u"3"), ERROR_SUCCESS);
    EXPECT_EQ(ValueNames(vq), (Names{u"StatusTool", u"Second", u"Third"}));
    EXPECT_EQ(SubKeys(vq), (Names{u"Gone", u"Made"}));
    RegCloseKey(made);
    EXPECT_GT(NumberFromFile(file, "SELECT id FROM reg_key WHERE folded = " + FoldedHex(u"Made")),
              40);

    const std::string name = plat::ToUtf8(user);
    ASSERT_EQ(RunPeer({Root(), name, "set", "Software\\Vq", "StatusTool", "running"}), 0);
    EXPECT_EQ(QueryText(vq, u"StatusTool"), u"running");
    ASSERT_EQ(RunPeer({Root(), name, "delete", "Software\\Vq\\Gone"}), 0);
    EXPECT_EQ(QueryText(gone, u"StatusTool"), u"<error 1018>");  // ERROR_KEY_DELETED
    EXPECT_EQ(SubKeys(vq), Names{u"Made"});
    RegCloseKey(gone);
    RegCloseKey(vq);
}

// A registry store as the registry wrote it before its keys were kept by their parent and name:
// keys by id with an index of their names, values by key and name with their order, and the
// last key id (90), last value order (50) and the tree's version in the versions table. Under
// the user's hive Software\\Vq holds B = "2" written before A = "1", a key Gone and a key Sub
// with a value of its own.
void WriteStoreKeyedById(const std::string& root, const std::u16string& user) {
    auto value = [](int key, int ord, std::u16string_view name, std::u16string_view text) {
        std::u16string data(text);
        data += u'\0';
        return "(" + std::to_string(key) + ", " + FoldedHex(name) + ", " + std::to_string(ord) +
               ", " + StoredHex(name) + ", 1, " + StoredHex(data) + ")";
    };
    std::string old =
        "PRAGMA journal_mode=WAL; BEGIN;"
        "CREATE TABLE reg_key(id INTEGER PRIMARY KEY, parent INTEGER NOT NULL,"
        " name BLOB NOT NULL, folded BLOB NOT NULL, UNIQUE(parent, folded));"
        "CREATE TABLE reg_value(key INTEGER NOT NULL, folded BLOB NOT NULL, ord INTEGER NOT NULL,"
        " name BLOB NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL,"
        " PRIMARY KEY(key, folded)) WITHOUT ROWID;"
        "CREATE TABLE versions(scope INTEGER PRIMARY KEY, n INTEGER NOT NULL);"
        "CREATE TABLE changes(scope INTEGER NOT NULL, n INTEGER NOT NULL, item BLOB NOT NULL,"
        " PRIMARY KEY(scope, n, item)) WITHOUT ROWID;";
    old += "INSERT INTO reg_key(id, parent, name, folded) VALUES" +
           EarlierKeyRow(1, 0, u"MACHINE") + "," + EarlierKeyRow(2, 0, u"USERS") + "," +
           EarlierKeyRow(10, 2, user) + "," + EarlierKeyRow(11, 10, u"Software") + "," +
           EarlierKeyRow(12, 11, u"Vq") + "," + EarlierKeyRow(13, 12, u"Gone") + "," +
           EarlierKeyRow(14, 12, u"Sub") + ";";
    old += "INSERT INTO reg_value(key, folded, ord, name, type, data) VALUES" +
           value(12, 3, u"B", u"2") + "," + value(12, 7, u"A", u"1") + "," +
           value(14, 5, u"Inner", u"in") + ";";
    old +=
        "INSERT INTO versions(scope, n) VALUES (-3, 50), (-2, 90), (0, 7), (12, 3);"
        "INSERT INTO changes(scope, n, item) VALUES (12, 3, " +
        FoldedHex(u"A") + "); PRAGMA user_version=4; COMMIT;";
    WriteRawStore(root, old);
}

// Taken up, such a store reads back every key and value in its order; a key of it is deleted
// whole (its name goes with it), and new keys and values take ids and places after those handed
// out before.
TEST_F(Registry, AStoreKeyedByIdIsTakenUpWithEveryKeyAndValue) {
    const std::string file = Root() + "/system/registry.db";
    WriteStoreKeyedById(Root(), plat::CurrentUser());
    if (HasFatalFailure()) return;
    HKEY vq = nullptr, sub = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Vq", 0, KEY_READ, &vq), ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKeyExW(vq, u"SUB", 0, KEY_READ, &sub), ERROR_SUCCESS);
    EXPECT_EQ(QueryText(vq, u"a"), u"1");
    EXPECT_EQ(QueryText(vq, u"B"), u"2");
    EXPECT_EQ(QueryText(sub, u"Inner"), u"in");
    EXPECT_EQ(ValueNames(vq), (Names{u"B", u"A"}));
    EXPECT_EQ(ValueNames(sub), Names{u"Inner"});
    EXPECT_EQ(SubKeys(vq), (Names{u"Gone", u"Sub"}));

    EXPECT_EQ(RegDeleteKeyW(vq, u"gone"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyW(sub, u""), ERROR_SUCCESS);     // the handle's own key
    EXPECT_EQ(QueryText(sub, u"Inner"), u"<error 1018>");  // ERROR_KEY_DELETED
    EXPECT_EQ(SubKeys(vq), Names{});
    HKEY made = Create(HKEY_CURRENT_USER, u"Software\\Vq\\Gone");
    ASSERT_EQ(SetText(vq, u"C", u"3"), ERROR_SUCCESS);
    EXPECT_EQ(ValueNames(vq), (Names{u"B", u"A", u"C"}));
    EXPECT_EQ(SubKeys(vq), Names{u"Gone"});
    EXPECT_EQ(QueryText(made, u"Inner"), u"<error 2>");
    RegCloseKey(made);
    EXPECT_GT(NumberFromFile(file, "SELECT id FROM reg_key WHERE folded = " + FoldedHex(u"Gone")),
              90);
    RegCloseKey(sub);
    RegCloseKey(vq);
}

TEST_F(Registry, AnAcknowledgedWriteSurvivesTheWritersCrash) {
    ASSERT_EQ(RunPeer({Root(), "dave", "crash", "Software\\Vq", "Saved", "before the crash"}),
              128 + SIGKILL);
    plat::SetCurrentUser(u"dave");
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Vq", 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(QueryText(key, u"Saved"), u"before the crash");
    RegCloseKey(key);
}

// A commit waits for no sync and a new process checkpoints nothing in its first second, so a
// short-lived writer leaves its commits in the log alone. Killed there, it loses none of them:
// the next process reads them from the log, and a flush then puts them into the database file.
TEST_F(Registry, AKilledWritersUncheckpointedCommitsAreAllReadBack) {
    constexpr int kValues = 24;  // some 80 log pages, past the first checkpoint's 64
    ASSERT_EQ(RunPeer({Root(), "erin", "crash-many", "Software\\Lazy", std::to_string(kValues)}),
              128 + SIGKILL);
    plat::ResetAll();  // read as a process that opens the store after the crash
    plat::SetCurrentUser(u"erin");
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Lazy", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    for (int i = 0; i < kValues; ++i) {
        const std::u16string n = plat::FromUtf8(std::to_string(i));
        EXPECT_EQ(QueryText(key, (u"V" + n).c_str()), u"value " + n);
    }
    EXPECT_EQ(RegFlushKey(key), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(CountInFileAlone(Root() + "/system/registry.db",
                               "SELECT count(*) FROM reg_value WHERE hex(data) ="
                               " '760061006C00750065002000320033000000'"),  // "value 23"
              1);
}

TEST_F(Registry, TwoProcessesWritingAtOnceLoseNothing) {
    constexpr int kKeys = 60;
    pid_t pid = StartPeer({Root(), "user", "race", "peer", std::to_string(kKeys)});
    ASSERT_GT(pid, 0);
    // The same keys, created and written from this process meanwhile.
    for (int i = 0; i < kKeys; ++i) {
        std::u16string path = u"SOFTWARE\\Race\\K" + plat::FromUtf8(std::to_string(i));
        HKEY key = Create(HKEY_LOCAL_MACHINE, path.c_str());
        ASSERT_EQ(SetDword(key, u"test", static_cast<DWORD>(i)), ERROR_SUCCESS);
        RegCloseKey(key);
    }
    ASSERT_EQ(WaitPeer(pid), 0);

    HKEY race = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Race", 0, KEY_READ, &race),
              ERROR_SUCCESS);
    EXPECT_EQ(SubKeys(race).size(), static_cast<size_t>(kKeys));
    for (int i = 0; i < kKeys; ++i) {
        std::u16string path = u"K" + plat::FromUtf8(std::to_string(i));
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyExW(race, path.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
        for (const char16_t* tag : {u"peer", u"test"}) {
            DWORD value = 0, size = sizeof(value);
            ASSERT_EQ(RegQueryValueExW(key, tag, nullptr, nullptr, reinterpret_cast<BYTE*>(&value),
                                       &size),
                      ERROR_SUCCESS)
                << i;
            EXPECT_EQ(value, static_cast<DWORD>(i));
        }
        RegCloseKey(key);
    }
    RegCloseKey(race);
}

TEST_F(Registry, ManyProcessesMayBeTheFirstToUseAFreshMachine) {
    // Setting a store up takes locks SQLite does not wait for; none of the first users may
    // see that as "busy".
    constexpr int kRounds = 4, kPeers = 8;
    for (int round = 0; round < kRounds; ++round) {
        std::string fresh = Root() + "/fresh" + std::to_string(round);
        std::filesystem::create_directories(fresh);
        // Every peer reads one pipe until it ends: closing its write end starts them all.
        int go[2];
        ASSERT_EQ(pipe2(go, O_CLOEXEC), 0);
        std::vector<pid_t> peers;
        for (int i = 0; i < kPeers; ++i)
            peers.push_back(StartPeer({fresh, "user", "first", "P" + std::to_string(i)}, go[0]));
        close(go[0]);
        close(go[1]);
        for (pid_t pid : peers) {
            ASSERT_GT(pid, 0);
            EXPECT_EQ(WaitPeer(pid), 0) << "round " << round;
        }
    }
}

TEST_F(Registry, AFlushPutsEveryWriteIntoTheDatabaseFileItself) {
    HKEY key = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vq");
    ASSERT_EQ(SetText(key, u"Flushed", u"on disk"), ERROR_SUCCESS);
    EXPECT_EQ(RegFlushKey(key), ERROR_SUCCESS);
    EXPECT_EQ(RegFlushKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
    EXPECT_EQ(RegFlushKey(reinterpret_cast<HKEY>(0x7777)), ERROR_INVALID_HANDLE);
    RegCloseKey(key);

    EXPECT_EQ(CountInFileAlone(Root() + "/system/registry.db",
                               "SELECT count(*) FROM reg_value WHERE hex(data) ="
                               " '6F006E0020006400690073006B000000'"),  // "on disk"
              1);
}

// The store's processes keep it open for their whole life, and each new process reads the
// whole log back when it opens the store: the log must stay small however much is written.
TEST_F(Registry, TheLogStaysBoundedOverManyWrites) {
    HKEY key = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vq");
    const std::vector<BYTE> record(2048, 0x5A);
    const std::string log = Root() + "/system/registry.db-wal";
    std::uintmax_t largest = 0;
    // Eight megabytes in all, written a value at a time as a job's temporary files are logged.
    for (int i = 0; i < 4096; ++i) {
        const std::u16string name = u"Page" + plat::FromUtf8(std::to_string(i % 64));
        ASSERT_EQ(SetBytes(key, name.c_str(), REG_BINARY, record.data(), record.size()),
                  ERROR_SUCCESS);
        std::error_code ec;
        largest = std::max(largest, std::filesystem::file_size(log, ec));
    }
    RegCloseKey(key);
    EXPECT_GT(largest, 0u);
    EXPECT_LE(largest, std::uintmax_t{2} << 20);
}

// The log is copied into the database file on a thread of the process's own while writes go on.
// A process forked while a copy runs must find the stores usable, not inherit a copy caught
// halfway; each round's writes have just asked for a copy when the round forks.
TEST_F(Registry, AProcessForkedWhileTheLogIsCopiedUsesTheStores) {
    constexpr int kRounds = 24, kWrites = 48;
    HKEY key = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Busy");
    const std::vector<BYTE> record(2048, 0x5A);
    for (int round = 0; round < kRounds; ++round) {
        for (int i = 0; i < kWrites; ++i) {
            const std::u16string name = u"Page" + plat::FromUtf8(std::to_string(i));
            ASSERT_EQ(SetBytes(key, name.c_str(), REG_BINARY, record.data(), record.size()),
                      ERROR_SUCCESS);
        }
        const pid_t pid = fork();
        if (pid == 0) {
            alarm(10);  // a child caught in a lock it inherited dies instead of hanging the test
            plat::ResetAll();
            HKEY child = nullptr;
            const std::u16string name = u"Child" + plat::FromUtf8(std::to_string(round));
            const bool ok =
                RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Children", 0, nullptr, 0, KEY_WRITE,
                                nullptr, &child, nullptr) == ERROR_SUCCESS &&
                SetDword(child, name.c_str(), static_cast<DWORD>(round)) == ERROR_SUCCESS;
            _exit(ok ? 0 : 1);
        }
        ASSERT_GT(pid, 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
    }
    RegCloseKey(key);
    HKEY children = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Children", 0, KEY_READ, &children),
              ERROR_SUCCESS);
    EXPECT_EQ(ValueNames(children).size(), static_cast<size_t>(kRounds));
    RegCloseKey(children);
}

// Runs `check` in a child process for which the machine root is read-only: another user's
// when this process may write anything (the superuser), else one without write permission.
// Answers the child's exit code.
int WithReadOnlyRoot(const std::string& root, const std::function<int()>& check) {
    plat::ResetAll();  // the child starts without the parent's connections
    const bool super = geteuid() == 0;
    namespace fs = std::filesystem;
    auto writable = [&](bool on) {
        for (const auto& e : fs::recursive_directory_iterator(root))
            fs::permissions(e.path(), fs::perms::owner_write,
                            on ? fs::perm_options::add : fs::perm_options::remove);
        fs::permissions(root, fs::perms::owner_write,
                        on ? fs::perm_options::add : fs::perm_options::remove);
    };
    if (super) {
        fs::permissions(root,
                        fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                            fs::perms::others_exec,
                        fs::perm_options::add);
    } else {
        writable(false);
    }
    pid_t pid = fork();
    if (pid == 0) {
        if (super && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(100);
        _exit(check());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!super) writable(true);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(Registry, AReadOnlyMachineIsReadAndRefusesWrites) {
    HKEY key = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vq");
    ASSERT_EQ(SetText(key, u"Kept", u"yes"), ERROR_SUCCESS);
    RegCloseKey(key);
    int result = WithReadOnlyRoot(Root(), [] {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vq", 0, KEY_READ, &key)) return 1;
        if (QueryText(key, u"Kept") != u"yes") return 2;
        if (SetText(key, u"New", u"no") != ERROR_ACCESS_DENIED) return 3;
        HKEY other = nullptr;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Other", 0, nullptr, 0, KEY_WRITE,
                            nullptr, &other, nullptr) != ERROR_ACCESS_DENIED) {
            return 4;
        }
        if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software", 0, KEY_READ, &other) !=
            ERROR_FILE_NOT_FOUND) {
            return 5;
        }
        return 0;
    });
    EXPECT_EQ(result, 0);

    // A machine whose registry was never written reads as an empty one.
    std::string bare = Root() + "/bare";
    std::filesystem::create_directories(bare);
    plat::SetMachineRoot(bare);
    result = WithReadOnlyRoot(bare, [] {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE", 0, KEY_READ, &key) !=
            ERROR_FILE_NOT_FOUND) {
            return 1;
        }
        if (SetDword(HKEY_LOCAL_MACHINE, u"x", 1) != ERROR_ACCESS_DENIED) return 2;
        return 0;
    });
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(std::filesystem::exists(bare + "/system"));
    plat::SetMachineRoot(Root());
}

// Where this process cannot write the store, one of the earlier schema is read as it stands.
TEST_F(Registry, AStoreOfTheEarlierSchemaIsReadWhereItCannotBeTakenUp) {
    WriteEarlierStore(Root(), plat::CurrentUser());
    if (HasFatalFailure()) return;
    const int result = WithReadOnlyRoot(Root(), [] {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Vq", 0, KEY_READ, &key)) return 1;
        if (QueryText(key, u"StatusTool") != u"idle") return 2;
        if (ValueNames(key) != Names{u"StatusTool", u"Second"}) return 3;
        if (SubKeys(key) != Names{u"Gone"}) return 4;
        if (SetText(key, u"New", u"no") != ERROR_ACCESS_DENIED) return 5;
        return 0;
    });
    EXPECT_EQ(result, 0);
}

}  // namespace
