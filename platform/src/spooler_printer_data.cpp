// Printer data: named values (type and bytes) per printer and key, the store the driver keeps
// its records in. The plain calls work on the key "PrinterDriverData", as on Windows; values
// are enumerated in the order they were first written, as the registry under them does.
#include <tuple>

#include "plat/machine.h"
#include "spooler_store.h"
#include "win/errors.h"
#include "win/winspool.h"

namespace plat::spool {
namespace {

// Keys are stored folded; the plain calls' key is folded once here.
constexpr std::u16string_view kDriverDataKey = u"PRINTERDRIVERDATA";
// The registry's limits on key and value names; values are bounded so sizes stay in a DWORD.
constexpr size_t kMaxName = 16383;
// 67,108,864 bytes; a value of exactly this size is still accepted.
constexpr DWORD kMaxData = 64u << 20;
// Larger values are read afresh each time rather than held in memory.
constexpr size_t kMostKeptBytes = 64u << 10;

// Null for an unknown handle and for one opened on the server, which has no printer key to look
// up. The shared pointer keeps the handle's data alive for the rest of the call.
std::shared_ptr<PrinterHandle> PrinterOf(HANDLE h) {
    auto handle = FindHandle(h);
    return handle && !handle->server ? handle : nullptr;
}

// An empty text passes, so a value may have an empty name; the calls that take a key name refuse
// an empty key themselves.
bool Bounded(LPCWSTR text, std::u16string* out) {
    const auto bounded = plat::BoundedWide(text, kMaxName);
    if (bounded) out->assign(*bounded);
    return bounded.has_value();
}

// A value by printer, folded key and folded name; not found is an answer too.
using ValueKey = std::tuple<std::u16string, std::u16string, std::u16string>;
// `found` false is kept like any other answer, so asking again for a missing value need not read
// the table again.
struct ValueAnswer {
    bool found = false;
    DWORD type = 0;
    std::vector<BYTE> data;
};

// A value's item in its printer's change log.
std::u16string ValueItem(const ValueKey& key) {
    return std::get<1>(key) + u"\\" + std::get<2>(key);
}

// Reads a value in `t`: ERROR_SUCCESS, with or without the value found, or the failure.
DWORD ReadValue(Transaction& t, const ValueKey& key, ValueAnswer* answer) {
    Stmt s(t,
           "SELECT type, data FROM printer_data"
           " WHERE printer = ?1 AND key = ?2 AND name_key = ?3");
    s.Text(1, std::get<0>(key)).Text(2, std::get<1>(key)).Text(3, std::get<2>(key));
    const DWORD found = s.Find(ERROR_FILE_NOT_FOUND);
    // Only a missing row counts as an answer; any other failure goes back with `answer` untouched.
    if (found != ERROR_SUCCESS && found != ERROR_FILE_NOT_FOUND) return found;
    answer->found = found == ERROR_SUCCESS;
    if (answer->found) {
        auto data = s.ColBytes(1);
        answer->type = static_cast<DWORD>(s.ColInt(0));
        answer->data.assign(data.begin(), data.end());
    }
    return ERROR_SUCCESS;
}

// A value of 65,536 bytes is kept and one of 65,537 is not. A value that was not found has no
// bytes and so passes.
bool Keepable(const ValueAnswer& answer) {
    return answer.data.size() <= kMostKeptBytes;
}

// False both when the read fails and when the value has grown past what may be kept.
bool RereadValue(Transaction& t, const ValueKey& key, ValueAnswer* answer) {
    return ReadValue(t, key, answer) == ERROR_SUCCESS && Keepable(*answer);
}

// Each answer is tied through ValueItem to its own item of the printer's change log. The object is
// never deleted, so it stays usable while the process exits.
db::KeptReads<ValueKey, ValueAnswer, std::u16string>& KeptValues() {
    static auto* kept = new db::KeptReads<ValueKey, ValueAnswer, std::u16string>(
        &SpoolerStore, &PrinterVersion, &PrinterChanges, &ValueItem, &RereadValue);
    return *kept;
}

// `foldedKey` must come folded already: it goes unchanged into both the kept key and the query,
// and another spelling would find nothing.
DWORD GetData(HANDLE hPrinter, std::u16string_view foldedKey, LPCWSTR pValueName, LPDWORD pType,
              LPBYTE pData, DWORD nSize, LPDWORD pcbNeeded) {
    auto handle = PrinterOf(hPrinter);
    if (!handle) return ERROR_INVALID_HANDLE;
    std::u16string name;
    if (!pcbNeeded || !Bounded(pValueName, &name)) return ERROR_INVALID_PARAMETER;
    ValueKey key{handle->key, std::u16string(foldedKey), FoldedText(name)};
    ValueAnswer answer;
    if (!KeptValues().Find(key, handle->key, &answer)) {
        DWORD error = WithDb(Access::kReadEach, [&](Transaction& t) -> DWORD {
            // The mark is taken ahead of the read, so that Keep is never given a point later than
            // the data it stores.
            const db::CommitMark before = t.Mark();
            if (DWORD error = ReadValue(t, key, &answer)) return error;
            if (Keepable(answer)) KeptValues().Keep(t, key, handle->key, before, answer);
            return ERROR_SUCCESS;
        });
        if (error != ERROR_SUCCESS) return error;
    }
    // A missing value leaves `pcbNeeded` and `pType` as the caller had them.
    if (!answer.found) return ERROR_FILE_NOT_FOUND;
    *pcbNeeded = static_cast<DWORD>(answer.data.size());
    // Set before the size check, so a call made only to learn the size gets the type as well.
    if (pType) *pType = answer.type;
    // For a 10-byte value and an `nSize` of 8, `pcbNeeded` is 10 and nothing is copied. A null
    // `pData` ends here even when the value is empty.
    if (!pData || nSize < answer.data.size()) return ERROR_MORE_DATA;
    if (!answer.data.empty()) std::memcpy(pData, answer.data.data(), answer.data.size());
    return ERROR_SUCCESS;
}

// Unlike GetData, takes the key as the caller spelled it and folds it when binding.
DWORD SetData(HANDLE hPrinter, std::u16string_view key, LPCWSTR pValueName, DWORD type,
              const BYTE* pData, DWORD cbData) {
    auto handle = PrinterOf(hPrinter);
    if (!handle) return ERROR_INVALID_HANDLE;
    // Judged by the rights the handle was opened with; the store's refusals are not asked again
    // here.
    if (!(handle->access & PRINTER_ACCESS_ADMINISTER)) return ERROR_ACCESS_DENIED;
    std::u16string name;
    // Null data is accepted only with a size of 0, which stores an empty value.
    if (!Bounded(pValueName, &name) || (!pData && cbData)) return ERROR_INVALID_PARAMETER;
    if (cbData > kMaxData) return ERROR_NOT_ENOUGH_MEMORY;
    return WithDb(Access::kWrite, [&](Transaction& t) -> DWORD {
        // The printer may have been deleted since the handle was opened. Without this check, in
        // the same transaction as the write, values could be left behind for a later printer of
        // the same name.
        Stmt exists(t, "SELECT 1 FROM printers WHERE key = ?1");
        if (DWORD error = exists.Text(1, handle->key).Find(ERROR_INVALID_PRINTER_NAME)) {
            return error;
        }
        // An update keeps the value's place in the enumeration order.
        Stmt s(t,
               "INSERT INTO printer_data(printer, key, name, name_key, type, data)"
               " VALUES(?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT(printer, key, name_key)"
               " DO UPDATE SET type = excluded.type, data = excluded.data");
        // `name` keeps the caller's spelling for the enumeration, while `name_key` finds the
        // value. An update sets only type and data, so the spelling first written stays.
        s.Text(1, handle->key).Text(2, FoldedText(key)).Text(3, name).Text(4, FoldedText(name));
        return s.Int(5, type).Blob(6, pData, cbData).Run();
    });
}

}  // namespace
}  // namespace plat::spool

using namespace plat::spool;

extern "C" {

// Like the other calls here, returns the error code itself rather than FALSE with a last error.
DWORD WINAPI GetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, LPDWORD pType, LPBYTE pData,
                             DWORD nSize, LPDWORD pcbNeeded) {
    return GetData(hPrinter, kDriverDataKey, pValueName, pType, pData, nSize, pcbNeeded);
}

DWORD WINAPI GetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, LPDWORD pType,
                               LPBYTE pData, DWORD nSize, LPDWORD pcbNeeded) {
    std::u16string key;
    if (!Bounded(pKeyName, &key) || key.empty()) return ERROR_INVALID_PARAMETER;
    return GetData(hPrinter, FoldedText(key), pValueName, pType, pData, nSize, pcbNeeded);
}

DWORD WINAPI SetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, DWORD Type, LPBYTE pData,
                             DWORD cbData) {
    return SetData(hPrinter, kDriverDataKey, pValueName, Type, pData, cbData);
}

DWORD WINAPI SetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, DWORD Type,
                               LPBYTE pData, DWORD cbData) {
    std::u16string key;
    if (!Bounded(pKeyName, &key) || key.empty()) return ERROR_INVALID_PARAMETER;
    return SetData(hPrinter, key, pValueName, Type, pData, cbData);
}

DWORD WINAPI DeletePrinterDataW(HANDLE hPrinter, LPWSTR pValueName) {
    auto handle = PrinterOf(hPrinter);
    if (!handle) return ERROR_INVALID_HANDLE;
    if (!(handle->access & PRINTER_ACCESS_ADMINISTER)) return ERROR_ACCESS_DENIED;
    std::u16string name;
    if (!Bounded(pValueName, &name)) return ERROR_INVALID_PARAMETER;
    return WithDb(Access::kWrite, [&](Transaction& t) -> DWORD {
        Stmt s(t, "DELETE FROM printer_data WHERE printer = ?1 AND key = ?2 AND name_key = ?3");
        s.Text(1, handle->key).Text(2, kDriverDataKey).Text(3, FoldedText(name));
        // Deleting a value that is not there is an error, not a silent success.
        return s.Change(ERROR_FILE_NOT_FOUND);
    });
}

// A caller raises `dwIndex` from 0 until ERROR_NO_MORE_ITEMS. Each call counts from the first row
// again, so deleting value 0 between calls moves value 1 into its place, and a caller going on to
// index 1 misses it.
DWORD WINAPI EnumPrinterDataW(HANDLE hPrinter, DWORD dwIndex, LPWSTR pValueName, DWORD cbValueName,
                              LPDWORD pcbValueName, LPDWORD pType, LPBYTE pData, DWORD cbData,
                              LPDWORD pcbData) {
    auto handle = PrinterOf(hPrinter);
    if (!handle) return ERROR_INVALID_HANDLE;
    if (!pcbValueName || !pcbData) return ERROR_INVALID_PARAMETER;
    if ((!pValueName && cbValueName) || (!pData && cbData)) return ERROR_INVALID_PARAMETER;
    std::u16string name;
    std::vector<BYTE> data;
    DWORD type = 0;
    size_t maxName = 0, maxData = 0;
    DWORD error = WithDb(Access::kReadEach, [&](Transaction& t) -> DWORD {
        Stmt s(t,
               "SELECT name, type, data FROM printer_data WHERE printer = ?1 AND key = ?2"
               " ORDER BY rowid");
        s.Text(1, handle->key).Text(2, kDriverDataKey);
        bool found = false;
        // Runs on past the wanted row, because the largest sizes need every row.
        for (DWORD i = 0; s.Row(); ++i) {
            std::u16string n = s.ColText(0);
            auto d = s.ColBytes(2);
            // Names are measured in bytes with their null, data in bare bytes: names of 3 and 8
            // characters give 8 and 18, so `maxName` becomes 18.
            maxName = std::max(maxName, (n.size() + 1) * sizeof(WCHAR));
            maxData = std::max(maxData, d.size());
            if (i == dwIndex) {
                found = true;
                name = std::move(n);
                type = static_cast<DWORD>(s.ColInt(1));
                data.assign(d.begin(), d.end());
            }
        }
        // Checked before `found`, or a read that broke off early would look like the end of the
        // values.
        if (s.error()) return s.error();
        // This holds for the size query too: a printer without values answers ERROR_NO_MORE_ITEMS,
        // not two zero sizes.
        return found ? ERROR_SUCCESS : ERROR_NO_MORE_ITEMS;
    });
    if (error != ERROR_SUCCESS) return error;
    // Both sizes zero asks for the largest name and value, so one allocation serves the loop.
    if (cbValueName == 0 && cbData == 0) {
        *pcbValueName = static_cast<DWORD>(maxName);
        *pcbData = static_cast<DWORD>(maxData);
        return ERROR_SUCCESS;
    }
    size_t nameBytes = (name.size() + 1) * sizeof(WCHAR);
    *pcbValueName = static_cast<DWORD>(nameBytes);
    *pcbData = static_cast<DWORD>(data.size());
    // If either buffer is short neither is filled, but both sizes are already set for the next
    // try.
    if (cbValueName < nameBytes || cbData < data.size()) return ERROR_MORE_DATA;
    // `nameBytes` is at least 2, so `cbValueName` is not zero here and the check at the top has
    // ruled out a null `pValueName`.
    std::memcpy(pValueName, name.c_str(), nameBytes);
    if (!data.empty()) std::memcpy(pData, data.data(), data.size());
    // Set only when everything fits, whereas GetData gives the type with ERROR_MORE_DATA too.
    if (pType) *pType = type;
    return ERROR_SUCCESS;
}

}  // extern "C"
