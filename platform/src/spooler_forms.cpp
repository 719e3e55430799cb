// Forms of the print server: the built-in paper sizes, numbered as the DMPAPER codes so that
// form n is paper n, followed by the forms users and drivers added, in the order added.
// Sizes are in thousandths of a millimetre; the added forms are machine-wide, in the database.
#include <algorithm>
#include <limits>
#include <vector>

#include "plat/machine.h"
#include "spooler_store.h"
#include "win/errors.h"
#include "win/winspool.h"

namespace plat::spool {
namespace {

// Answers the form calls of the print server from two sources: a compiled-in table of paper sizes
// and a database table of added forms. Both kinds are turned into the same Form record, which
// FillForm packs into the caller's buffer, the built-in ones first. Reads of added forms go
// through a copy kept in the process and reach the database when that copy cannot serve. Adding,
// setting and deleting check the handle, its rights and the name before opening a write
// transaction, and refuse the name of a built-in form.
struct BuiltinForm {
    const char16_t* name;
    LONG cx;
    LONG cy;
};

// Adding 0.5 before the cast rounds to the nearest unit, since the cast alone cuts off the
// fraction. Inch(8.5) is 215900, and a product that lands a hair under a whole number, as 11.69 *
// 25400 might, still gives 296926.
constexpr LONG Inch(double inches) {
    return static_cast<LONG>(inches * 25400 + 0.5);
}
// Whole millimetres need no rounding: Mm(210) is 210000.
constexpr LONG Mm(LONG mm) {
    return mm * 1000;
}

// Entry n - 1 is DMPAPER n. Codes 48 and 49 are reserved: their entries only keep the
// numbering and are never chosen by anyone.
constexpr BuiltinForm kBuiltinForms[] = {
    {u"Letter", Inch(8.5), Inch(11)},
    {u"Letter Small", Inch(8.5), Inch(11)},
    {u"Tabloid", Inch(11), Inch(17)},
    {u"Ledger", Inch(17), Inch(11)},
    {u"Legal", Inch(8.5), Inch(14)},
    {u"Statement", Inch(5.5), Inch(8.5)},
    {u"Executive", Inch(7.25), Inch(10.5)},
    {u"A3", Mm(297), Mm(420)},
    {u"A4", Mm(210), Mm(297)},
    {u"A4 Small", Mm(210), Mm(297)},
    {u"A5", Mm(148), Mm(210)},
    {u"B4 (JIS)", Mm(257), Mm(364)},
    {u"B5 (JIS)", Mm(182), Mm(257)},
    {u"Folio", Inch(8.5), Inch(13)},
    {u"Quarto", Mm(215), Mm(275)},
    {u"10x14", Inch(10), Inch(14)},
    {u"11x17", Inch(11), Inch(17)},
    {u"Note", Inch(8.5), Inch(11)},
    {u"Envelope #9", Inch(3.875), Inch(8.875)},
    {u"Envelope #10", Inch(4.125), Inch(9.5)},
    {u"Envelope #11", Inch(4.5), Inch(10.375)},
    {u"Envelope #12", Inch(4.75), Inch(11)},
    {u"Envelope #14", Inch(5), Inch(11.5)},
    {u"C size sheet", Inch(17), Inch(22)},
    {u"D size sheet", Inch(22), Inch(34)},
    {u"E size sheet", Inch(34), Inch(44)},
    {u"Envelope DL", Mm(110), Mm(220)},
    {u"Envelope C5", Mm(162), Mm(229)},
    {u"Envelope C3", Mm(324), Mm(458)},
    {u"Envelope C4", Mm(229), Mm(324)},
    {u"Envelope C6", Mm(114), Mm(162)},
    {u"Envelope C65", Mm(114), Mm(229)},
    {u"Envelope B4", Mm(250), Mm(353)},
    {u"Envelope B5", Mm(176), Mm(250)},
    {u"Envelope B6", Mm(176), Mm(125)},
    {u"Envelope", Mm(110), Mm(230)},
    {u"Envelope Monarch", Inch(3.875), Inch(7.5)},
    {u"6 3/4 Envelope", Inch(3.625), Inch(6.5)},
    {u"US Std Fanfold", Inch(14.875), Inch(11)},
    {u"German Std Fanfold", Inch(8.5), Inch(12)},
    {u"German Legal Fanfold", Inch(8.5), Inch(13)},
    {u"B4 (ISO)", Mm(250), Mm(353)},
    {u"Japanese Postcard", Mm(100), Mm(148)},
    {u"9x11", Inch(9), Inch(11)},
    {u"10x11", Inch(10), Inch(11)},
    {u"15x11", Inch(15), Inch(11)},
    {u"Envelope Invite", Mm(220), Mm(220)},
    {u"Reserved48", Mm(1), Mm(1)},
    {u"Reserved49", Mm(1), Mm(1)},
    {u"Letter Extra", Inch(9.5), Inch(12)},
    {u"Legal Extra", Inch(9.5), Inch(15)},
    {u"Tabloid Extra", Inch(11.69), Inch(18)},
    {u"A4 Extra", Inch(9.27), Inch(12.69)},
    {u"Letter Transverse", Inch(8.5), Inch(11)},
    {u"A4 Transverse", Mm(210), Mm(297)},
    {u"Letter Extra Transverse", Inch(9.5), Inch(12)},
    {u"Super A", Mm(227), Mm(356)},
    {u"Super B", Mm(305), Mm(487)},
    {u"Letter Plus", Inch(8.5), Inch(12.69)},
    {u"A4 Plus", Mm(210), Mm(330)},
    {u"A5 Transverse", Mm(148), Mm(210)},
    {u"B5 (JIS) Transverse", Mm(182), Mm(257)},
    {u"A3 Extra", Mm(322), Mm(445)},
    {u"A5 Extra", Mm(174), Mm(235)},
    {u"B5 (ISO) Extra", Mm(201), Mm(276)},
    {u"A2", Mm(420), Mm(594)},
    {u"A3 Transverse", Mm(297), Mm(420)},
    {u"A3 Extra Transverse", Mm(322), Mm(445)},
    {u"Japanese Double Postcard", Mm(200), Mm(148)},
    {u"A6", Mm(105), Mm(148)},
    {u"Japanese Envelope Kaku #2", Mm(240), Mm(332)},
    {u"Japanese Envelope Kaku #3", Mm(216), Mm(277)},
    {u"Japanese Envelope Chou #3", Mm(120), Mm(235)},
    {u"Japanese Envelope Chou #4", Mm(90), Mm(205)},
    {u"Letter Rotated", Inch(11), Inch(8.5)},
    {u"A3 Rotated", Mm(420), Mm(297)},
    {u"A4 Rotated", Mm(297), Mm(210)},
    {u"A5 Rotated", Mm(210), Mm(148)},
    {u"B4 (JIS) Rotated", Mm(364), Mm(257)},
    {u"B5 (JIS) Rotated", Mm(257), Mm(182)},
    {u"Japanese Postcard Rotated", Mm(148), Mm(100)},
    {u"Double Japan Postcard Rotated", Mm(148), Mm(200)},
    {u"A6 Rotated", Mm(148), Mm(105)},
    {u"Japan Envelope Kaku #2 Rotated", Mm(332), Mm(240)},
    {u"Japan Envelope Kaku #3 Rotated", Mm(277), Mm(216)},
    {u"Japan Envelope Chou #3 Rotated", Mm(235), Mm(120)},
    {u"Japan Envelope Chou #4 Rotated", Mm(205), Mm(90)},
    {u"B6 (JIS)", Mm(128), Mm(182)},
    {u"B6 (JIS) Rotated", Mm(182), Mm(128)},
    {u"12x11", Inch(12), Inch(11)},
    {u"Japan Envelope You #4", Mm(105), Mm(235)},
    {u"Japan Envelope You #4 Rotated", Mm(235), Mm(105)},
    {u"PRC 16K", Mm(146), Mm(215)},
    {u"PRC 32K", Mm(97), Mm(151)},
    {u"PRC 32K(Big)", Mm(97), Mm(151)},
    {u"PRC Envelope #1", Mm(102), Mm(165)},
    {u"PRC Envelope #2", Mm(102), Mm(176)},
    {u"PRC Envelope #3", Mm(125), Mm(176)},
    {u"PRC Envelope #4", Mm(110), Mm(208)},
    {u"PRC Envelope #5", Mm(110), Mm(220)},
    {u"PRC Envelope #6", Mm(120), Mm(230)},
    {u"PRC Envelope #7", Mm(160), Mm(230)},
    {u"PRC Envelope #8", Mm(120), Mm(309)},
    {u"PRC Envelope #9", Mm(229), Mm(324)},
    {u"PRC Envelope #10", Mm(324), Mm(458)},
    {u"PRC 16K Rotated", Mm(215), Mm(146)},
    {u"PRC 32K Rotated", Mm(151), Mm(97)},
    {u"PRC 32K(Big) Rotated", Mm(151), Mm(97)},
    {u"PRC Envelope #1 Rotated", Mm(165), Mm(102)},
    {u"PRC Envelope #2 Rotated", Mm(176), Mm(102)},
    {u"PRC Envelope #3 Rotated", Mm(176), Mm(125)},
    {u"PRC Envelope #4 Rotated", Mm(208), Mm(110)},
    {u"PRC Envelope #5 Rotated", Mm(220), Mm(110)},
    {u"PRC Envelope #6 Rotated", Mm(230), Mm(120)},
    {u"PRC Envelope #7 Rotated", Mm(230), Mm(160)},
    {u"PRC Envelope #8 Rotated", Mm(309), Mm(120)},
    {u"PRC Envelope #9 Rotated", Mm(324), Mm(229)},
    {u"PRC Envelope #10 Rotated", Mm(458), Mm(324)},
};
// A row left out or added by mistake would shift the number of each form after it, so the count is
// checked at compile time. Two rows swapped would still pass, so keep the order by hand.
static_assert(std::size(kBuiltinForms) == 118);

// DEVMODE's dmFormName holds 31 characters and a terminator.
constexpr size_t kMaxFormName = CCHFORMNAME - 1;

// One shape for both kinds of form, so that packing need not know where a form came from. The name
// is owned here, not borrowed from the table or from a database row.
struct Form {
    std::u16string name;
    DWORD flags = FORM_USER;
    SIZEL size{};
    RECTL area{};
};

// The imageable area is the whole sheet, from corner 0,0: A4 gets the size 210000 by 297000 and
// the area 0, 0, 210000, 297000.
Form FromBuiltin(const BuiltinForm& b) {
    return Form{b.name, FORM_BUILTIN, {b.cx, b.cy}, {0, 0, b.cx, b.cy}};
}

// Compares without regard to case, so "a4" finds "A4". The result points into the static table and
// needs no freeing; null means the name is not a built-in one. The two reserved entries are found
// too, so their names cannot be added either.
const BuiltinForm* FindBuiltin(std::u16string_view name) {
    for (const auto& b : kBuiltinForms) {
        if (CompareNoCase(b.name, name) == 0) return &b;
    }
    return nullptr;
}

// Forms belong to the server as a whole, so a server handle serves as well as a printer handle,
// unlike in the job calls, which turn server handles away. The callers take a null result as an
// invalid handle.
std::shared_ptr<PrinterHandle> AnyHandle(HANDLE h) {
    return FindHandle(h);
}

// The right needed depends on the kind of handle: administering the server for a server handle,
// administering the printer for a printer handle. Reading forms does not come through here.
bool MayChangeForms(const PrinterHandle& h) {
    return h.access & (h.server ? SERVER_ACCESS_ADMINISTER : PRINTER_ACCESS_ADMINISTER);
}

// A form's name: within the bound, and never empty.
bool BoundedName(LPCWSTR text, std::u16string* out) {
    const auto bounded = plat::BoundedWide(text, kMaxFormName);
    // On failure the caller's string is left as it was.
    if (!bounded || bounded->empty()) return false;
    out->assign(*bounded);
    return true;
}

// The comparisons are strict, so a sheet or an area of zero width or height is refused: left 0
// with right 0 fails. Size and area are each judged alone.
bool ValidGeometry(const FORM_INFO_1W& f) {
    const RECTL& a = f.ImageableArea;
    return f.Size.cx > 0 && f.Size.cy > 0 && a.left < a.right && a.top < a.bottom;
}

// The added forms, after those already in `forms`.
DWORD AddUserForms(db::Transaction& t, std::vector<Form>* forms) {
    // Ordering by rowid gives the order of insertion. An update keeps its row, so a form changed
    // by SetFormW stays at its place in the list.
    Stmt s(t,
           "SELECT name, flags, cx, cy, left_, top_, right_, bottom_ FROM forms"
           " ORDER BY rowid");
    while (s.Row()) {
        // The column numbers follow the SELECT list above, and the last four are in RECTL's own
        // order: left, top, right, bottom. Change both together.
        Form f;
        f.name = s.ColText(0);
        f.flags = static_cast<DWORD>(s.ColInt(1));
        f.size = {static_cast<LONG>(s.ColInt(2)), static_cast<LONG>(s.ColInt(3))};
        f.area = {static_cast<LONG>(s.ColInt(4)), static_cast<LONG>(s.ColInt(5)),
                  static_cast<LONG>(s.ColInt(6)), static_cast<LONG>(s.ColInt(7))};
        forms->push_back(std::move(f));
    }
    // The loop ends at the last row and on a failure alike, and this tells the two apart. After an
    // error the vector may hold part of the forms.
    return s.error();
}

// The built-in forms, made once.
const std::vector<Form>& BuiltinForms() {
    // A function-local static is initialised once even when several threads arrive together. The
    // vector is not deleted, so the reference handed out stays valid through process exit.
    static const auto* forms = [] {
        auto* made = new std::vector<Form>;
        for (const auto& b : kBuiltinForms)
            made->push_back(FromBuiltin(b));
        return made;
    }();
    return *forms;
}

// The added forms, kept while no commit changed them (one key and scope: the machine's).
db::KeptReads<int, std::vector<Form>, int>& KeptUserForms() {
    static auto* kept =
        new db::KeptReads<int, std::vector<Form>, int>(&SpoolerStore, &FormsVersion);
    return *kept;
}

// Tries the kept copy first and opens a transaction if there is none to use. On success the vector
// holds the added forms alone, without the built-in ones.
DWORD ReadUserForms(std::vector<Form>* forms) {
    if (KeptUserForms().Find(0, 0, forms)) return ERROR_SUCCESS;
    return WithDb(Access::kReadEach, [&](Transaction& t) -> DWORD {
        // The mark is taken before the rows are read and goes to Keep with them. Taken afterwards,
        // it could count a commit that the rows do not reflect.
        const db::CommitMark before = t.Mark();
        // AddUserForms appends, so whatever the vector already held would otherwise come out as
        // extra forms.
        forms->clear();
        // Leaving here on an error keeps a partly read list out of the kept copy.
        if (DWORD error = AddUserForms(t, forms)) return error;
        KeptUserForms().Keep(t, 0, 0, before, *forms);
        return ERROR_SUCCESS;
    });
}

// The name is stored through the packer first, because the record needs its pointer before Fixed
// takes it. The index counts FORM_INFO_1W records from 0.
void FillForm(Packer& p, size_t index, const Form& f) {
    FORM_INFO_1W info{};
    info.Flags = f.flags;
    info.pName = p.Str(f.name);
    info.Size = f.size;
    info.ImageableArea = f.area;
    p.Fixed(index, info);
}

}  // namespace
}  // namespace plat::spool

using namespace plat::spool;

extern "C" {

BOOL WINAPI EnumFormsW(HANDLE hPrinter, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded,
                       LPDWORD pcReturned) {
    if (!AnyHandle(hPrinter)) return Fail(ERROR_INVALID_HANDLE);
    // Both pointers are checked before the count is zeroed, so later failures leave the caller
    // with a count of 0.
    if (!pcReturned || !pcbNeeded) return Fail(ERROR_INVALID_PARAMETER);
    *pcReturned = 0;
    if (Level != 1) return Fail(ERROR_INVALID_LEVEL);
    const std::vector<Form>& builtins = BuiltinForms();
    std::vector<Form> added;
    if (DWORD error = ReadUserForms(&added); error != ERROR_SUCCESS) return Fail(error);
    // With two added forms the count is 118 + 2 = 120.
    const size_t count = builtins.size() + added.size();
    // The size passed covers the fixed records alone; the names are added by FillForm through the
    // packer.
    BOOL ok = PackAnswer(pForm, cbBuf, pcbNeeded, sizeof(FORM_INFO_1W) * count, [&](Packer& p) {
        for (size_t i = 0; i < builtins.size(); ++i)
            FillForm(p, i, builtins[i]);
        // Added forms continue the numbering: the first goes to index 118 and so is form 119.
        for (size_t i = 0; i < added.size(); ++i)
            FillForm(p, builtins.size() + i, added[i]);
    });
    // The count is set on success only, so a caller whose buffer was too small sees 0 forms and
    // takes the size from pcbNeeded.
    if (ok) *pcReturned = static_cast<DWORD>(count);
    return ok;
}

BOOL WINAPI GetFormW(HANDLE hPrinter, LPWSTR pFormName, DWORD Level, LPBYTE pForm, DWORD cbBuf,
                     LPDWORD pcbNeeded) {
    if (!AnyHandle(hPrinter)) return Fail(ERROR_INVALID_HANDLE);
    if (Level != 1) return Fail(ERROR_INVALID_LEVEL);
    std::u16string name;
    if (!BoundedName(pFormName, &name)) return Fail(ERROR_INVALID_FORM_NAME);
    Form form;
    // The built-in table is asked first and needs no database. AddFormW refuses those names, so an
    // added form cannot be hidden behind a built-in one.
    if (const BuiltinForm* b = FindBuiltin(name)) {
        form = FromBuiltin(*b);
    } else {
        std::vector<Form> forms;
        if (DWORD error = ReadUserForms(&forms); error != ERROR_SUCCESS) return Fail(error);
        const auto found = std::find_if(forms.begin(), forms.end(), [&](const Form& f) {
            return plat::CompareNoCase(f.name, name) == 0;
        });
        if (found == forms.end()) return Fail(ERROR_INVALID_FORM_NAME);
        // The vector is this call's own copy, so moving the form out of it does not disturb the
        // kept one.
        form = std::move(*found);
    }
    return PackAnswer(pForm, cbBuf, pcbNeeded, sizeof(FORM_INFO_1W),
                      [&](Packer& p) { FillForm(p, 0, form); });
}

BOOL WINAPI AddFormW(HANDLE hPrinter, DWORD Level, LPBYTE pForm) {
    auto handle = AnyHandle(hPrinter);
    if (!handle) return Fail(ERROR_INVALID_HANDLE);
    if (Level != 1) return Fail(ERROR_INVALID_LEVEL);
    if (!pForm) return Fail(ERROR_INVALID_PARAMETER);
    if (!MayChangeForms(*handle)) return Fail(ERROR_ACCESS_DENIED);
    FORM_INFO_1W info;
    // The caller's buffer is a plain byte pointer with no promise of alignment, so the record is
    // copied out before its fields are read.
    std::memcpy(&info, pForm, sizeof(info));
    std::u16string name;
    if (!BoundedName(info.pName, &name)) return Fail(ERROR_INVALID_FORM_NAME);
    // The flags must equal one of the two values exactly, so a caller can neither pass its form
    // off as built-in nor combine flags.
    if (info.Flags != FORM_USER && info.Flags != FORM_PRINTER) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    if (!ValidGeometry(info)) return Fail(ERROR_INVALID_FORM_SIZE);
    // Windows answers ERROR_FILE_EXISTS for a name already taken, built-in or added.
    if (FindBuiltin(name)) return Fail(ERROR_FILE_EXISTS);
    DWORD error = WithDb(Access::kWrite, [&](Transaction& t) -> DWORD {
        // The key is the folded name and decides whether a name is taken, while the name column
        // keeps the caller's spelling. A second "my form" after "My Form" meets the conflict,
        // inserts nothing, and the untouched row count becomes ERROR_FILE_EXISTS. Checking and
        // inserting in one statement leaves no gap for another writer.
        Stmt s(t,
               "INSERT INTO forms(key, name, flags, cx, cy, left_, top_, right_, bottom_)"
               " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9) ON CONFLICT(key) DO NOTHING");
        s.Text(1, FoldedText(name)).Text(2, name).Int(3, info.Flags);
        s.Int(4, info.Size.cx).Int(5, info.Size.cy).Int(6, info.ImageableArea.left);
        s.Int(7, info.ImageableArea.top).Int(8, info.ImageableArea.right);
        s.Int(9, info.ImageableArea.bottom);
        return s.Change(ERROR_FILE_EXISTS);
    });
    return error == ERROR_SUCCESS ? TRUE : Fail(error);
}

BOOL WINAPI SetFormW(HANDLE hPrinter, LPWSTR pFormName, DWORD Level, LPBYTE pForm) {
    auto handle = AnyHandle(hPrinter);
    if (!handle) return Fail(ERROR_INVALID_HANDLE);
    if (Level != 1) return Fail(ERROR_INVALID_LEVEL);
    if (!pForm) return Fail(ERROR_INVALID_PARAMETER);
    if (!MayChangeForms(*handle)) return Fail(ERROR_ACCESS_DENIED);
    std::u16string name;
    // The form is chosen by pFormName; the name inside the FORM_INFO_1W is not read, so this call
    // cannot rename a form.
    if (!BoundedName(pFormName, &name)) return Fail(ERROR_INVALID_FORM_NAME);
    // The built-in sizes are fixed.
    if (FindBuiltin(name)) return Fail(ERROR_INVALID_PARAMETER);
    FORM_INFO_1W info;
    std::memcpy(&info, pForm, sizeof(info));
    if (info.Flags != FORM_USER && info.Flags != FORM_PRINTER) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    if (!ValidGeometry(info)) return Fail(ERROR_INVALID_FORM_SIZE);
    DWORD error = WithDb(Access::kWrite, [&](Transaction& t) -> DWORD {
        // Flags, size and area are replaced together; the key and the name stay.
        Stmt s(t,
               "UPDATE forms SET flags = ?2, cx = ?3, cy = ?4, left_ = ?5, top_ = ?6,"
               " right_ = ?7, bottom_ = ?8 WHERE key = ?1");
        s.Text(1, FoldedText(name)).Int(2, info.Flags).Int(3, info.Size.cx).Int(4, info.Size.cy);
        s.Int(5, info.ImageableArea.left).Int(6, info.ImageableArea.top);
        s.Int(7, info.ImageableArea.right).Int(8, info.ImageableArea.bottom);
        // No row with that key means the form does not exist, which is answered as an invalid
        // name.
        return s.Change(ERROR_INVALID_FORM_NAME);
    });
    return error == ERROR_SUCCESS ? TRUE : Fail(error);
}

BOOL WINAPI DeleteFormW(HANDLE hPrinter, LPWSTR pFormName) {
    auto handle = AnyHandle(hPrinter);
    if (!handle) return Fail(ERROR_INVALID_HANDLE);
    if (!MayChangeForms(*handle)) return Fail(ERROR_ACCESS_DENIED);
    std::u16string name;
    if (!BoundedName(pFormName, &name)) return Fail(ERROR_INVALID_FORM_NAME);
    // Refused here, a built-in name gives ERROR_INVALID_PARAMETER; in the database it would merely
    // be unknown and give ERROR_INVALID_FORM_NAME.
    if (FindBuiltin(name)) return Fail(ERROR_INVALID_PARAMETER);
    DWORD error = WithDb(Access::kWrite, [&](Transaction& t) -> DWORD {
        // The forms added later move up by one in EnumFormsW: with forms 119 and 120 added,
        // deleting 119 makes the other one 119. A number beyond 118 is therefore no lasting name
        // for a form.
        Stmt s(t, "DELETE FROM forms WHERE key = ?1");
        return s.Text(1, FoldedText(name)).Change(ERROR_INVALID_FORM_NAME);
    });
    return error == ERROR_SUCCESS ? TRUE : Fail(error);
}

}  // extern "C"
