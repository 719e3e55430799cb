// Forms: the built-in table numbered as the paper codes, and user forms added, changed and
// deleted after it, with built-ins refused.
#include <gtest/gtest.h>

#include "spooler_fixture.h"

namespace {

// Drives the spooler's form calls through the administering handle that the base fixture keeps
// open, checking the built-in table first and then what can be added, changed and deleted after
// it. Input records come from Form(), and Forms() reads the whole list back, so a test sees the
// state the spooler kept and not only a call's result. The tests rely on one order: a built-in
// form sits at its paper code minus one, and user forms follow from index 118. Refused calls are
// checked by their error code, and in the add and delete tests also by the length of the list
// afterwards.
class FormsTest : public SpoolerAdminTest {
  protected:
    // The records returned are copies, but their pName pointers still lead into `storage`, so the
    // caller must keep that vector alive and unchanged for as long as it reads names.
    std::vector<FORM_INFO_1W> Forms(std::vector<BYTE>* storage) {
        DWORD needed = 0, count = 0;
        EXPECT_FALSE(EnumFormsW(admin_, 1, nullptr, 0, &needed, &count));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
        storage->assign(needed, 0);
        // A buffer one byte short must be refused, which pins the size asked for as exact. The
        // refused call has to report the size again, as the next call passes `needed` on.
        EXPECT_FALSE(EnumFormsW(admin_, 1, storage->data(), needed - 1, &needed, &count));
        EXPECT_TRUE(EnumFormsW(admin_, 1, storage->data(), needed, &needed, &count));
        auto* forms = reinterpret_cast<FORM_INFO_1W*>(storage->data());
        return std::vector<FORM_INFO_1W>(forms, forms + count);
    }

    // The imageable area defaults to the whole sheet. Sizes are in thousandths of a millimetre, so
    // A4 is 210000 by 297000. The record only points at `name`, which must outlive it.
    static FORM_INFO_1W Form(const char16_t* name, LONG cx, LONG cy, DWORD flags = FORM_PRINTER) {
        return FORM_INFO_1W{flags, const_cast<LPWSTR>(name), {cx, cy}, {0, 0, cx, cy}};
    }
};

// The API takes writable strings even where it only reads them. Casting a literal is sound only
// while nothing writes through the pointer.
LPWSTR W(const char16_t* s) {
    return const_cast<LPWSTR>(s);
}
LPBYTE B(FORM_INFO_1W* f) {
    return reinterpret_cast<LPBYTE>(f);
}

}  // namespace

TEST_F(FormsTest, BuiltinFormsAreNumberedAsPaperCodes) {
    std::vector<BYTE> storage;
    auto forms = Forms(&storage);
    ASSERT_EQ(forms.size(), 118u);
    size_t names = 0;
    for (const auto& f : forms) {
        EXPECT_EQ(f.Flags, static_cast<DWORD>(FORM_BUILTIN));
        EXPECT_EQ(f.ImageableArea.left, 0);
        EXPECT_EQ(f.ImageableArea.right, f.Size.cx);
        EXPECT_EQ(f.ImageableArea.bottom, f.Size.cy);
        // Each name counts its characters and a terminator at two bytes each: "Letter" adds (6 +
        // 1) * 2 = 14.
        names += (plat::WideLength(f.pName) + 1) * 2;
    }
    DWORD needed = 0, count = 0;
    EnumFormsW(admin_, 1, nullptr, 0, &needed, &count);
    // The size is exact, the records and then the names, with no padding and no name shared
    // between forms.
    EXPECT_EQ(needed, 118 * sizeof(FORM_INFO_1W) + names);

    struct Case {
        int paper;
        const char16_t* name;
        LONG cx, cy;
    } cases[] = {
        {DMPAPER_LETTER, u"Letter", 215900, 279400},
        {DMPAPER_LEGAL, u"Legal", 215900, 355600},
        {DMPAPER_EXECUTIVE, u"Executive", 184150, 266700},
        {DMPAPER_A3, u"A3", 297000, 420000},
        {DMPAPER_A4, u"A4", 210000, 297000},
        {DMPAPER_A5, u"A5", 148000, 210000},
        {DMPAPER_B5, u"B5 (JIS)", 182000, 257000},
        {DMPAPER_ENV_10, u"Envelope #10", 104775, 241300},
        {DMPAPER_ENV_DL, u"Envelope DL", 110000, 220000},
        {DMPAPER_ENV_INVITE, u"Envelope Invite", 220000, 220000},
        {DMPAPER_LETTER_EXTRA, u"Letter Extra", 241300, 304800},
        {DMPAPER_A4_EXTRA, u"A4 Extra", 235458, 322326},
        {DMPAPER_A6, u"A6", 105000, 148000},
        {DMPAPER_A4_ROTATED, u"A4 Rotated", 297000, 210000},
        {DMPAPER_P32KBIG_ROTATED, u"PRC 32K(Big) Rotated", 151000, 97000},
        {118, u"PRC Envelope #10 Rotated", 458000, 324000},
    };
    for (const auto& c : cases) {
        // Paper codes start at 1 and the list at 0: DMPAPER_A4 is 9, so its form is forms[8].
        const auto& f = forms[c.paper - 1];
        EXPECT_EQ(std::u16string(f.pName), c.name) << c.paper;
        EXPECT_EQ(f.Size.cx, c.cx) << c.paper;
        EXPECT_EQ(f.Size.cy, c.cy) << c.paper;
    }
}

TEST_F(FormsTest, UserFormsFollowInOrderAdded) {
    auto first = Form(u"Custom Paper 1", 100000, 150000);
    auto second = Form(u"Banner", 210000, 900000, FORM_USER);
    ASSERT_TRUE(AddFormW(admin_, 1, B(&first)));
    ASSERT_TRUE(AddFormW(admin_, 1, B(&second)));

    // Names already taken are matched without regard to case, among user forms and built-ins
    // alike. The long name has 32 characters, one more than a DEVMODE's form name holds beside its
    // terminator.
    struct Refusal {
        FORM_INFO_1W form;
        DWORD error;
    } refusals[] = {
        {Form(u"custom paper 1", 1000, 1000), ERROR_FILE_EXISTS},
        {Form(u"a4", 1000, 1000), ERROR_FILE_EXISTS},
        {Form(u"Flat", 0, 1000), ERROR_INVALID_FORM_SIZE},
        {Form(u"", 1000, 1000), ERROR_INVALID_FORM_NAME},
        {Form(u"A name of thirty-two characters!", 1000, 1000), ERROR_INVALID_FORM_NAME},
        {Form(u"Claims built in", 1000, 1000, FORM_BUILTIN), ERROR_INVALID_PARAMETER},
    };
    for (auto& r : refusals) {
        EXPECT_FALSE(AddFormW(admin_, 1, B(&r.form))) << plat::ToUtf8(r.form.pName);
        EXPECT_EQ(GetLastError(), r.error) << plat::ToUtf8(r.form.pName);
    }

    std::vector<BYTE> storage;
    auto forms = Forms(&storage);
    // 118 built-ins and the two forms added: none of the six refused records left anything behind.
    ASSERT_EQ(forms.size(), 120u);
    EXPECT_EQ(std::u16string(forms[118].pName), u"Custom Paper 1");
    EXPECT_EQ(forms[118].Flags, static_cast<DWORD>(FORM_PRINTER));
    EXPECT_EQ(forms[118].Size.cy, 150000);
    EXPECT_EQ(std::u16string(forms[119].pName), u"Banner");
    EXPECT_EQ(forms[119].Flags, static_cast<DWORD>(FORM_USER));

    // Without administer rights the forms cannot change.
    HANDLE user = Open(u"Office", 0);
    // The record itself is valid, so the refusal below can only come from the handle's rights.
    auto third = Form(u"Third", 1000, 1000);
    EXPECT_FALSE(AddFormW(user, 1, B(&third)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    ClosePrinter(user);
}

TEST_F(FormsTest, UserFormsChangeAndGoBuiltinsStay) {
    auto form = Form(u"Custom Paper 1", 100000, 150000);
    ASSERT_TRUE(AddFormW(admin_, 1, B(&form)));

    // Read back as the driver does: size first, then the form.
    DWORD needed = 0;
    EXPECT_FALSE(GetFormW(admin_, W(u"CUSTOM PAPER 1"), 1, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // "Custom Paper 1" has 14 characters, 15 with its terminator, at two bytes each.
    EXPECT_EQ(needed, sizeof(FORM_INFO_1W) + 2 * 15);
    std::vector<BYTE> buffer(needed);
    ASSERT_TRUE(GetFormW(admin_, W(u"CUSTOM PAPER 1"), 1, buffer.data(), needed, &needed));
    // `read` points into `buffer`, so each later successful GetFormW into the same buffer changes
    // what it shows. Resizing the buffer would leave it dangling.
    auto* read = reinterpret_cast<FORM_INFO_1W*>(buffer.data());
    // The lookup ignores case, but the form keeps the spelling it was added with.
    EXPECT_EQ(std::u16string(read->pName), u"Custom Paper 1");

    auto changed = Form(u"Custom Paper 1", 120000, 180000);
    // A margin of 5000 on every side: 120000 - 5000 = 115000 and 180000 - 5000 = 175000. It
    // differs from the full sheet, so the area is seen to be stored apart from the size.
    changed.ImageableArea = {5000, 5000, 115000, 175000};
    ASSERT_TRUE(SetFormW(admin_, W(u"Custom Paper 1"), 1, B(&changed)));
    ASSERT_TRUE(GetFormW(admin_, W(u"Custom Paper 1"), 1, buffer.data(), needed, &needed));
    EXPECT_EQ(read->Size.cx, 120000);
    EXPECT_EQ(read->ImageableArea.left, 5000);
    EXPECT_EQ(read->ImageableArea.bottom, 175000);

    auto letter = Form(u"Letter", 1000, 1000);
    EXPECT_FALSE(SetFormW(admin_, W(u"Letter"), 1, B(&letter)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // The name argument picks the form, not the record's own name: the record still says "Letter",
    // yet the error is the one for an unknown name.
    EXPECT_FALSE(SetFormW(admin_, W(u"Unknown"), 1, B(&letter)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FORM_NAME));
    EXPECT_FALSE(DeleteFormW(admin_, W(u"A4")));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    ASSERT_TRUE(DeleteFormW(admin_, W(u"custom paper 1")));
    EXPECT_FALSE(GetFormW(admin_, W(u"Custom Paper 1"), 1, buffer.data(), needed, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FORM_NAME));
    EXPECT_FALSE(DeleteFormW(admin_, W(u"Custom Paper 1")));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FORM_NAME));
    std::vector<BYTE> storage;
    EXPECT_EQ(Forms(&storage).size(), 118u);
}

TEST_F(FormsTest, FormsAreMachineWide) {
    HANDLE server = Open(nullptr, SERVER_ALL_ACCESS);
    ASSERT_NE(server, nullptr);
    auto form = Form(u"Shared", 100000, 100000);
    ASSERT_TRUE(AddFormW(server, 1, B(&form)));
    ClosePrinter(server);
    // The printer is added after the form, so finding the form there shows it belongs to no single
    // printer.
    ASSERT_EQ(plat::AddTestPrinter(Setup(u"Annex")), 0u);
    HANDLE annex = Open(u"Annex", 0);
    DWORD needed = 0;
    // A buffer too small is the proof wanted here: an unknown form would fail with
    // ERROR_INVALID_FORM_NAME instead. Reading a form needs no administering handle.
    EXPECT_FALSE(GetFormW(annex, W(u"Shared"), 1, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    ClosePrinter(annex);
}
