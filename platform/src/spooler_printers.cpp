// Printers: installing them (an administration call of ours), opening them with an access
// check against the simulated user's rights, answering their information and their driver's
// files at the levels the driver reads, and setting their default DEVMODEs: the global one,
// which administrators set, and each user's own, which stands for the global one for that user.
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <tuple>

#include "plat/machine.h"
#include "plat/spooler.h"
#include "spooler_store.h"
#include "spooler_user_devmodes.h"
#include "win/errors.h"
#include "win/kernel_base.h"
#include "win/winspool.h"

namespace plat::spool {
namespace {

// Windows caps printer names at 220 characters.
constexpr size_t kMaxPrinterName = 220;
constexpr std::u16string_view kEnvironment = u"Windows x64";
constexpr DWORD kDriverVersion = 3;
// Rights beyond printing; a user refused full access may not ask for any of them.
constexpr ACCESS_MASK kAdminRights = PRINTER_ACCESS_ADMINISTER | SERVER_ACCESS_ADMINISTER |
                                     0x00010000 /*DELETE*/ | 0x00040000 /*WRITE_DAC*/ |
                                     0x00080000 /*WRITE_OWNER*/;

struct PrinterRow {
    std::u16string name, port, server, driverName, dataFile, configFile, driverPath, helpFile,
        monitorName;
    DWORD attributes = 0;
    std::vector<BYTE> devmode;
    DWORD jobs = 0;
};

// The whole row, with the printer's job count; by name and for the enumeration.
constexpr const char* kPrinterByKey =
    "SELECT name, port, server, attributes, driver_name, data_file, config_file, driver_path,"
    " help_file, monitor_name, devmode,"
    " (SELECT COUNT(*) FROM jobs WHERE jobs.printer = printers.key) FROM printers WHERE key = ?1";
constexpr const char* kAllPrinters =
    "SELECT name, port, server, attributes, driver_name, data_file, config_file, driver_path,"
    " help_file, monitor_name, devmode,"
    " (SELECT COUNT(*) FROM jobs WHERE jobs.printer = printers.key) FROM printers ORDER BY key";

PrinterRow ReadRow(const Stmt& s) {
    PrinterRow r;
    r.name = s.ColText(0);
    r.port = s.ColText(1);
    r.server = s.ColText(2);
    r.attributes = static_cast<DWORD>(s.ColInt(3));
    r.driverName = s.ColText(4);
    r.dataFile = s.ColText(5);
    r.configFile = s.ColText(6);
    r.driverPath = s.ColText(7);
    r.helpFile = s.ColText(8);
    r.monitorName = s.ColText(9);
    auto devmode = s.ColBytes(10);
    r.devmode.assign(devmode.begin(), devmode.end());
    r.jobs = static_cast<DWORD>(s.ColInt(11));
    return r;
}

// The driver's part stands on the printer's row alone, item '' of its change log.
std::u16string RowItem(const std::u16string&) {
    return {};
}

// A printer's row stands on item '' of its change log, as the driver's part does: a write of
// its printer data leaves it standing. The count of its jobs stands on its jobs.
db::KeptReads<std::u16string, PrinterRow, std::u16string>& KeptPrinters() {
    static auto* kept = new db::KeptReads<std::u16string, PrinterRow, std::u16string>(
        &SpoolerStore, &PrinterVersion, &PrinterChanges, &RowItem);
    return *kept;
}

db::KeptReads<std::u16string, DWORD, std::u16string>& KeptJobCounts() {
    static auto* kept =
        new db::KeptReads<std::u16string, DWORD, std::u16string>(&SpoolerStore, &JobsVersion);
    return *kept;
}

DWORD LoadPrinter(const std::u16string& key, PrinterRow* row) {
    if (KeptPrinters().Find(key, key, row) && KeptJobCounts().Find(key, key, &row->jobs))
        return ERROR_SUCCESS;
    return WithDb(Access::kReadEach, [&](Transaction& t) -> DWORD {
        const db::CommitMark before = t.Mark();
        Stmt s(t, kPrinterByKey);
        if (DWORD error = s.Text(1, key).Find(ERROR_INVALID_PRINTER_NAME)) return error;
        *row = ReadRow(s);
        KeptPrinters().Keep(t, key, key, before, *row);
        KeptJobCounts().Keep(t, key, key, before, row->jobs);
        return ERROR_SUCCESS;
    });
}

// The driver's part of a printer's row.
struct DriverPart {
    std::u16string driverName, dataFile, configFile, driverPath, helpFile, monitorName;
};
using SharedDriverPart = std::shared_ptr<const DriverPart>;

// Kept as one shared block: a kept answer is handed out without copying its texts.
db::KeptReads<std::u16string, SharedDriverPart, std::u16string>& KeptDrivers() {
    static auto* kept = new db::KeptReads<std::u16string, SharedDriverPart, std::u16string>(
        &SpoolerStore, &PrinterVersion, &PrinterChanges, &RowItem);
    return *kept;
}

// The driver's part of the row only: the model reader asks for it twice per open.
DWORD LoadDriver(const std::u16string& key, SharedDriverPart* part) {
    if (KeptDrivers().Find(key, key, part)) return ERROR_SUCCESS;
    return WithDb(Access::kReadEach, [&](Transaction& t) -> DWORD {
        const db::CommitMark before = t.Mark();
        Stmt s(t,
               "SELECT driver_name, data_file, config_file, driver_path, help_file, monitor_name"
               " FROM printers WHERE key = ?1");
        if (DWORD error = s.Text(1, key).Find(ERROR_INVALID_PRINTER_NAME)) return error;
        auto read = std::make_shared<DriverPart>();
        read->driverName = s.ColText(0);
        read->dataFile = s.ColText(1);
        read->configFile = s.ColText(2);
        read->driverPath = s.ColText(3);
        read->helpFile = s.ColText(4);
        read->monitorName = s.ColText(5);
        *part = std::move(read);
        KeptDrivers().Keep(t, key, key, before, *part);
        return ERROR_SUCCESS;
    });
}

const std::u16string* OrNull(const std::u16string& text) {
    return text.empty() ? nullptr : &text;
}

size_t PrinterLevelSize(DWORD level) {
    switch (level) {
        case 1:
            return sizeof(PRINTER_INFO_1W);
        case 2:
            return sizeof(PRINTER_INFO_2W);
        case 4:
            return sizeof(PRINTER_INFO_4W);
        case 5:
            return sizeof(PRINTER_INFO_5W);
        case 8:
            return sizeof(PRINTER_INFO_8W);
        case 9:
            return sizeof(PRINTER_INFO_9W);
        default:
            return 0;
    }
}

// `userDevmode`: the current user's own DEVMODE of the printer, empty when none.
void FillPrinter(Packer& p, size_t index, DWORD level, const PrinterRow& r,
                 const std::vector<BYTE>& userDevmode) {
    static const std::u16string empty;
    if (level == 1) {
        PRINTER_INFO_1W info{};
        info.Flags = PRINTER_ENUM_ICON8;
        // "printer,driver,location", the form Windows gives.
        info.pDescription = p.Str(r.name + u"," + r.driverName + u",");
        info.pName = p.Str(r.name);
        info.pComment = p.Str(empty);
        p.Fixed(index, info);
    } else if (level == 2) {
        PRINTER_INFO_2W info{};
        info.pServerName = p.Str(OrNull(r.server));
        info.pPrinterName = p.Str(r.name);
        info.pShareName = p.Str(empty);
        info.pPortName = p.Str(r.port);
        info.pDriverName = p.Str(r.driverName);
        info.pComment = p.Str(empty);
        info.pLocation = p.Str(empty);
        const std::vector<BYTE>& devmode = userDevmode.empty() ? r.devmode : userDevmode;
        info.pDevMode = reinterpret_cast<LPDEVMODEW>(p.Block(devmode));
        info.pSepFile = p.Str(empty);
        info.pPrintProcessor = p.Str(u"winprint");
        info.pDatatype = p.Str(u"RAW");
        info.pParameters = p.Str(empty);
        info.Attributes = r.attributes;
        info.Priority = 1;
        info.cJobs = r.jobs;
        p.Fixed(index, info);
    } else if (level == 4) {
        PRINTER_INFO_4W info{};
        info.pPrinterName = p.Str(r.name);
        info.pServerName = p.Str(OrNull(r.server));
        info.Attributes = r.attributes;
        p.Fixed(index, info);
    } else if (level == 8) {
        PRINTER_INFO_8W info{reinterpret_cast<LPDEVMODEW>(p.Block(r.devmode))};
        p.Fixed(index, info);
    } else if (level == 9) {
        PRINTER_INFO_9W info{reinterpret_cast<LPDEVMODEW>(p.Block(userDevmode))};
        p.Fixed(index, info);
    } else {
        PRINTER_INFO_5W info{};
        info.pPrinterName = p.Str(r.name);
        info.pPortName = p.Str(r.port);
        info.Attributes = r.attributes;
        // The timeouts Windows gives a new printer, in milliseconds.
        info.DeviceNotSelectedTimeout = 15000;
        info.TransmissionRetryTimeout = 45000;
        p.Fixed(index, info);
    }
}

bool ValidPrinterName(std::u16string_view name) {
    if (name.empty() || name.size() > kMaxPrinterName) return false;
    for (char16_t c : name) {
        if (c < 0x20 || c == u',' || c == u'\\') return false;
    }
    return true;
}

// A driver file given by name lives in the driver folder.
DWORD DriverFilePath(const std::u16string& folder, const std::u16string& file,
                     std::u16string* full) {
    if (file.empty()) {
        full->clear();
        return ERROR_SUCCESS;
    }
    std::u16string path =
        file.find_first_of(u"\\:") == std::u16string::npos ? folder + u"\\" + file : file;
    DWORD error = 0;
    if (!FullWindowsPath(path, full, &error)) return error ? error : ERROR_INVALID_PARAMETER;
    return ERROR_SUCCESS;
}

// A caller's DEVMODE as bytes: dmSize and dmDriverExtra say how many; false when dmSize is too
// small to hold the header up to dmFields.
bool CopyDevmode(const DEVMODEW* dm, std::vector<BYTE>* bytes) {
    if (dm->dmSize < offsetof(DEVMODEW, dmFields)) return false;
    auto* first = reinterpret_cast<const BYTE*>(dm);
    bytes->assign(first, first + dm->dmSize + dm->dmDriverExtra);
    return true;
}

// Whether a name the caller gave (null: not given) is the stored one, without case.
bool SameOrNull(LPCWSTR given, const std::u16string& stored) {
    return !given || plat::CompareNoCase(given, stored) == 0;
}

bool ValidDevmode(const std::vector<BYTE>& dm) {
    if (dm.empty()) return true;
    if (dm.size() < offsetof(DEVMODEW, dmFields)) return false;
    WORD size = 0, extra = 0;
    std::memcpy(&size, dm.data() + offsetof(DEVMODEW, dmSize), 2);
    std::memcpy(&extra, dm.data() + offsetof(DEVMODEW, dmDriverExtra), 2);
    return size >= offsetof(DEVMODEW, dmFields) && size_t{size} + extra == dm.size();
}

// ERROR_ACCESS_DENIED when the current user is refused administering the printer.
DWORD CheckRefusal(db::Transaction& t, std::u16string_view printerKey) {
    Stmt s(t, "SELECT 1 FROM refusals WHERE printer = ?1 AND user = ?2");
    if (s.Text(1, printerKey).Text(2, FoldedText(CurrentUser())).Row()) return ERROR_ACCESS_DENIED;
    return s.error();
}

// Whether a user may hold a DEVMODE of their own, by printer and folded user, stands on the
// printer's notes of its users: item '~' of its change log.
using NotesKey = std::tuple<std::u16string, std::u16string>;

std::u16string NotesItem(const NotesKey&) {
    return u"~";
}

db::KeptReads<NotesKey, bool, std::u16string>& KeptNotes() {
    static auto* kept = new db::KeptReads<NotesKey, bool, std::u16string>(
        &SpoolerStore, &PrinterVersion, &PrinterChanges, &NotesItem);
    return *kept;
}

// Whether the current user may hold a DEVMODE of the printer's own. Opening the user's registry
// is the dearest step of a new process's first answer, so it is taken only for a user the
// spooler has noted, or for anyone where it noted '*' (a printer of a store taken up from before
// the notes were kept); a store that cannot say says yes.
bool MayHaveUserDevmode(const std::u16string& printerKey) {
    const NotesKey key{printerKey, FoldedText(CurrentUser())};
    bool noted = true;
    if (KeptNotes().Find(key, printerKey, &noted)) return noted;
    WithDb(Access::kReadEach, [&](Transaction& t) -> DWORD {
        const db::CommitMark before = t.Mark();
        bool failed = false;
        {
            Stmt s(t, "SELECT 1 FROM user_devmodes WHERE printer = ?1 AND user IN (?2, '*')");
            noted = s.Text(1, printerKey).Text(2, std::get<1>(key)).Row() || s.error();
            failed = s.error() != ERROR_SUCCESS;
        }
        if (!failed) KeptNotes().Keep(t, key, printerKey, before, noted);
        return ERROR_SUCCESS;
    });
    return noted;
}

DWORD NoteUserDevmode(const std::u16string& printerKey, bool held) {
    return WithDb(Access::kWrite, [&](Transaction& t) -> DWORD {
        return Stmt(t, held ? "INSERT OR IGNORE INTO user_devmodes(printer, user) VALUES(?1, ?2)"
                            : "DELETE FROM user_devmodes WHERE printer = ?1 AND user = ?2")
            .Text(1, printerKey)
            .Text(2, FoldedText(CurrentUser()))
            .Run();
    });
}

std::shared_ptr<PrinterHandle> PrinterOf(HANDLE h) {
    auto handle = FindHandle(h);
    return handle && !handle->server ? handle : nullptr;
}

}  // namespace
}  // namespace plat::spool

namespace plat {

using namespace spool;

DWORD AddTestPrinter(const PrinterSetup& setup) {
    if (!ValidPrinterName(setup.name)) return ERROR_INVALID_PRINTER_NAME;
    if (!ValidDevmode(setup.devmode)) return ERROR_INVALID_PARAMETER;
    std::u16string folder, dataFile, configFile, driverPath, helpFile;
    DWORD error = DriverFilePath(u"C:\\", setup.driverFolder, &folder);
    if (error == ERROR_SUCCESS && folder.empty()) error = ERROR_INVALID_PARAMETER;
    if (error == ERROR_SUCCESS) error = DriverFilePath(folder, setup.dataFile, &dataFile);
    if (error == ERROR_SUCCESS) error = DriverFilePath(folder, setup.configFile, &configFile);
    if (error == ERROR_SUCCESS) error = DriverFilePath(folder, setup.driverPath, &driverPath);
    if (error == ERROR_SUCCESS) error = DriverFilePath(folder, setup.helpFile, &helpFile);
    if (error != ERROR_SUCCESS) return error;
    return WithDb(Access::kWrite, [&](Transaction& t) -> DWORD {
        Stmt s(t,
               "INSERT INTO printers(key, name, port, server, attributes, driver_name, data_file,"
               " config_file, driver_path, help_file, monitor_name, devmode)"
               " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)"
               " ON CONFLICT(key) DO NOTHING");
        s.Text(1, FoldedText(setup.name))
            .Text(2, setup.name)
            .Text(3, setup.port)
            .Text(4, setup.server);
        s.Int(5, setup.attributes).Text(6, setup.driverName).Text(7, dataFile);
        s.Text(8, configFile).Text(9, driverPath).Text(10, helpFile).Text(11, setup.monitorName);
        s.Blob(12, setup.devmode.data(), setup.devmode.size());
        return s.Change(ERROR_PRINTER_ALREADY_EXISTS);
    });
}

DWORD DeletePrinterByName(std::u16string_view name) {
    std::u16string key = FoldedText(name);
    std::vector<DWORD> jobs;
    DWORD error = WithDb(Access::kWrite, [&](Transaction& t) -> DWORD {
        Stmt list(t, "SELECT id FROM jobs WHERE printer = ?1");
        list.Text(1, key);
        while (list.Row())
            jobs.push_back(static_cast<DWORD>(list.ColInt(0)));
        if (list.error()) return list.error();
        Stmt del(t, "DELETE FROM printers WHERE key = ?1");
        if (DWORD failed = del.Text(1, key).Change(ERROR_INVALID_PRINTER_NAME)) return failed;
        for (const char* sql :
             {"DELETE FROM printer_data WHERE printer = ?1",
              "DELETE FROM refusals WHERE printer = ?1", "DELETE FROM jobs WHERE printer = ?1",
              "DELETE FROM user_devmodes WHERE printer = ?1"}) {
            if (DWORD failed = Stmt(t, sql).Text(1, key).Run()) return failed;
        }
        return ERROR_SUCCESS;
    });
    if (error != ERROR_SUCCESS) return error;
    for (DWORD id : jobs)
        RemoveSpoolFile(id);
    // A printer added again under the name starts from its own DEVMODE, not the user's old one.
    WriteUserDevmode(std::u16string(name), {});
    return ERROR_SUCCESS;
}

DWORD SetPrinterAccessRefused(std::u16string_view printer, std::u16string_view user, bool refused) {
    return WithDb(Access::kWrite, [&](Transaction& t) -> DWORD {
        Stmt s(t, refused ? "INSERT OR IGNORE INTO refusals(printer, user) VALUES(?1, ?2)"
                          : "DELETE FROM refusals WHERE printer = ?1 AND user = ?2");
        return s.Text(1, FoldedText(printer)).Text(2, FoldedText(user)).Run();
    });
}

}  // namespace plat

using namespace plat::spool;

extern "C" {

BOOL WINAPI OpenPrinterW(LPWSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSW pDefault) {
    if (!phPrinter) return Fail(ERROR_INVALID_PARAMETER);
    *phPrinter = nullptr;
    if (pDefault && pDefault->pDatatype && plat::CompareNoCase(pDefault->pDatatype, u"RAW") != 0) {
        return Fail(ERROR_INVALID_DATATYPE);
    }
    auto handle = std::make_shared<PrinterHandle>();
    ACCESS_MASK desired = pDefault ? pDefault->DesiredAccess : 0;
    handle->server = !pPrinterName || !*pPrinterName;
    if (!handle->server && XcvPortName(pPrinterName, &handle->xcvPort)) {
        if (!PortListed(handle->xcvPort)) return Fail(ERROR_INVALID_PRINTER_NAME);
        handle->access = desired;
        *phPrinter = AddHandle(std::move(handle));
        return TRUE;
    }
    if (!handle->server) {
        std::u16string_view name(pPrinterName, plat::WideLength(pPrinterName));
        if (name.size() > kMaxPrinterName) return Fail(ERROR_INVALID_PRINTER_NAME);
        handle->key = FoldedText(name);
    }
    DWORD error = ERROR_SUCCESS;
    if (!handle->server && !(desired & kAdminRights)) {
        // The printer's row as it is kept: an open to print asks nothing else of the store.
        PrinterRow row;
        error = LoadPrinter(handle->key, &row);
        handle->name = std::move(row.name);
    } else {
        error = WithDb(Access::kRead, [&](Transaction& t) -> DWORD {
            if (!handle->server) {
                Stmt s(t, "SELECT name FROM printers WHERE key = ?1");
                if (DWORD failed = s.Text(1, handle->key).Find(ERROR_INVALID_PRINTER_NAME)) {
                    return failed;
                }
                handle->name = s.ColText(0);
            }
            return desired & kAdminRights ? CheckRefusal(t, handle->key) : ERROR_SUCCESS;
        });
    }
    if (error != ERROR_SUCCESS) return Fail(error);
    // Without a wish the handle may print (or enumerate, on the server) and no more.
    if (desired == 0) desired = handle->server ? SERVER_ACCESS_ENUMERATE : PRINTER_ACCESS_USE;
    handle->access = desired;
    *phPrinter = AddHandle(std::move(handle));
    return TRUE;
}

BOOL WINAPI ClosePrinter(HANDLE hPrinter) {
    auto handle = FindHandle(hPrinter);
    if (!handle) return Fail(ERROR_INVALID_HANDLE);
    // A document still open is ended, so its bytes are kept as written.
    if (handle->jobId) EndDocPrinter(hPrinter);
    RemoveHandle(hPrinter);
    return TRUE;
}

BOOL WINAPI GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf,
                        LPDWORD pcbNeeded) {
    auto handle = PrinterOf(hPrinter);
    if (!handle) return Fail(ERROR_INVALID_HANDLE);
    size_t fixed = PrinterLevelSize(Level);
    if (!fixed) return Fail(ERROR_INVALID_LEVEL);
    PrinterRow row;
    DWORD error = LoadPrinter(handle->key, &row);
    if (error != ERROR_SUCCESS) return Fail(error);
    std::vector<BYTE> userDevmode;
    if ((Level == 2 || Level == 9) && MayHaveUserDevmode(handle->key))
        ReadUserDevmode(row.name, &userDevmode);
    return PackAnswer(pPrinter, cbBuf, pcbNeeded, fixed,
                      [&](Packer& p) { FillPrinter(p, 0, Level, row, userDevmode); });
}

BOOL WINAPI SetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command) {
    auto handle = PrinterOf(hPrinter);
    if (!handle) return Fail(ERROR_INVALID_HANDLE);
    // Pausing, resuming and purging (level 0 with a command) are not this spooler's.
    if (Command != 0) return Fail(Level == 0 ? ERROR_NOT_SUPPORTED : ERROR_INVALID_LEVEL);
    if (Level != 2 && Level != 8 && Level != 9) return Fail(ERROR_INVALID_LEVEL);
    if (!pPrinter) return Fail(ERROR_INVALID_PARAMETER);
    // A user's own defaults are theirs to set; the printer's are its administrators'.
    if (Level != 9 && !(handle->access & PRINTER_ACCESS_ADMINISTER))
        return Fail(ERROR_ACCESS_DENIED);
    // Levels 8 and 9 hold the DEVMODE pointer alone, in the place level 2 keeps it last.
    const DEVMODEW* given = nullptr;
    PrinterRow row;
    DWORD error = LoadPrinter(handle->key, &row);
    if (error != ERROR_SUCCESS) return Fail(error);
    if (Level == 2) {
        const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(pPrinter);
        // Of the rest of the record, this spooler keeps the name, port, driver and attributes and
        // changes none of them here: a call asking for another is refused, not half done.
        if (!SameOrNull(info->pPrinterName, row.name) || !SameOrNull(info->pPortName, row.port) ||
            !SameOrNull(info->pDriverName, row.driverName) || info->Attributes != row.attributes)
            return Fail(ERROR_NOT_SUPPORTED);
        given = info->pDevMode;
        // A record without a DEVMODE leaves the printer's as it is.
        if (!given) return TRUE;
    } else {
        given = reinterpret_cast<const PRINTER_INFO_8W*>(pPrinter)->pDevMode;
        // The global DEVMODE is never removed; a user's is, and the global one stands again.
        if (!given && Level == 8) return Fail(ERROR_INVALID_PARAMETER);
    }
    std::vector<BYTE> devmode;
    if (given && !CopyDevmode(given, &devmode)) return Fail(ERROR_INVALID_PARAMETER);
    if (Level != 9) {
        error = WithDb(Access::kWrite, [&](Transaction& t) -> DWORD {
            if (DWORD refused = CheckRefusal(t, handle->key)) return refused;
            Stmt s(t, "UPDATE printers SET devmode = ?2 WHERE key = ?1");
            s.Text(1, handle->key).Blob(2, devmode.data(), devmode.size());
            return s.Change(ERROR_INVALID_PRINTER_NAME);
        });
        if (error != ERROR_SUCCESS) return Fail(error);
    }
    // Level 2 sets the user's defaults with the printer's; level 8 sets the user's back to the
    // printer's, by removing the user's own.
    // The note comes before the user's DEVMODE and goes after it, so that no DEVMODE is ever
    // stored without one.
    const bool held = Level != 8 && !devmode.empty();
    if (held && (error = NoteUserDevmode(handle->key, true)) != ERROR_SUCCESS) return Fail(error);
    error = WriteUserDevmode(row.name, held ? devmode : std::vector<BYTE>());
    if (error == ERROR_SUCCESS && !held) error = NoteUserDevmode(handle->key, false);
    return error == ERROR_SUCCESS ? TRUE : Fail(error);
}

BOOL WINAPI EnumPrintersW(DWORD Flags, LPWSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf,
                          LPDWORD pcbNeeded, LPDWORD pcReturned) {
    if (!pcReturned || !pcbNeeded) return Fail(ERROR_INVALID_PARAMETER);
    *pcReturned = 0;
    // The default DEVMODE levels are a printer's alone: the enumeration has none.
    size_t fixed = Level == 8 || Level == 9 ? 0 : PrinterLevelSize(Level);
    if (!fixed) return Fail(ERROR_INVALID_LEVEL);
    if (Name && *Name) return Fail(ERROR_INVALID_NAME);
    std::vector<PrinterRow> rows;
    // Connections to other servers are never made here, so only local printers are listed.
    if (Flags & (PRINTER_ENUM_LOCAL | PRINTER_ENUM_NAME)) {
        DWORD error = WithDb(Access::kReadEach, [&](Transaction& t) -> DWORD {
            Stmt s(t, kAllPrinters);
            while (s.Row())
                rows.push_back(ReadRow(s));
            return s.error();
        });
        if (error != ERROR_SUCCESS) return Fail(error);
    }
    BOOL ok = PackAnswer(pPrinterEnum, cbBuf, pcbNeeded, fixed * rows.size(), [&](Packer& p) {
        for (size_t i = 0; i < rows.size(); ++i)
            FillPrinter(p, i, Level, rows[i], {});
    });
    if (ok) *pcReturned = static_cast<DWORD>(rows.size());
    return ok;
}

BOOL WINAPI GetPrinterDriverW(HANDLE hPrinter, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo,
                              DWORD cbBuf, LPDWORD pcbNeeded) {
    auto handle = PrinterOf(hPrinter);
    if (!handle) return Fail(ERROR_INVALID_HANDLE);
    if (Level != 2 && Level != 3) return Fail(ERROR_INVALID_LEVEL);
    if (pEnvironment && plat::CompareNoCase(pEnvironment, kEnvironment) != 0) {
        return Fail(ERROR_UNKNOWN_PRINTER_DRIVER);
    }
    SharedDriverPart part;
    DWORD error = LoadDriver(handle->key, &part);
    if (error != ERROR_SUCCESS) return Fail(error);
    const DriverPart& row = *part;
    const std::u16string environment(kEnvironment);
    size_t fixed = Level == 2 ? sizeof(DRIVER_INFO_2W) : sizeof(DRIVER_INFO_3W);
    return PackAnswer(pDriverInfo, cbBuf, pcbNeeded, fixed, [&](Packer& p) {
        DRIVER_INFO_3W info{};
        info.cVersion = kDriverVersion;
        info.pName = p.Str(row.driverName);
        info.pEnvironment = p.Str(environment);
        info.pDriverPath = p.Str(row.driverPath);
        info.pDataFile = p.Str(row.dataFile);
        info.pConfigFile = p.Str(row.configFile);
        if (Level == 2) {
            DRIVER_INFO_2W two;
            std::memcpy(&two, &info, sizeof(two));
            p.Fixed(0, two);
            return;
        }
        info.pHelpFile = p.Str(OrNull(row.helpFile));
        info.pMonitorName = p.Str(OrNull(row.monitorName));
        info.pDefaultDataType = p.Str(u"RAW");
        p.Fixed(0, info);
    });
}

}  // extern "C"
