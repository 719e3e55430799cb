// The printer's two property sheets opened through vqprnui's exports and the platform's common
// property-sheet host, as the spooler and applications open them: the tabs each sheet shows,
// what OK stores where and what Cancel leaves alone, the DEVMODE size and mode conventions of
// the document-property entries, and the files, stores and printer rights the applies respect.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <windows.h>

#include "core/model/model_file.h"
#include "core/services/sheet_services.h"
#include "core/settings/settings_access.h"
#include "core/storage/chunked_data.h"
#include "core/storage/device_blobs.h"
#include "core/storage/doc_prop_store.h"
#include "core/storage/printer_id.h"
#include "core/storage/printer_record.h"
#include "ddm/shared/driver_data_path.h"
#include "dialog_helpers.h"
#include "modelgen/sample_model.h"
#include "plat/script.h"
#include "plat/spooler.h"
#include "plat/windows_script.h"
#include "setting_ids.h"
#include "setting_table.h"
#include "vqprnui_fixture.h"
#include "win/commctrl.h"
#include "win/printer_ui.h"
#include "win/prsht.h"

namespace {

using DocumentProperties = LONG(WINAPI*)(HWND, HANDLE, WCHAR*, DEVMODEW*, DEVMODEW*, DWORD);
using AdvancedProperties = LONG(WINAPI*)(HWND, HANDLE, WCHAR*, DEVMODEW*, DEVMODEW*);
using Properties = BOOL(WINAPI*)(HWND, HANDLE);
using SheetExport = LONG(WINAPI*)(PROPSHEETUI_INFO*, LPARAM);

constexpr UINT kQueryIndex = 2529;
constexpr WORD kDocPropFileSetting = 0x0176;
constexpr WORD kPerUserStoreSetting = 0x01B7;

int IndexOf(HWND page) {
    int index = -1;
    SendMessageW(page, kQueryIndex, 0, reinterpret_cast<LPARAM>(&index));
    return index;
}

// The dialog index of every tab, each tab visited in turn.
std::vector<int> Tabs(HWND sheet) {
    HWND tabs = GetDlgItem(sheet, IDC_PS_TABCONTROL);
    const LRESULT count = SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0);
    std::vector<int> indexes;
    for (int n = 0; n < count; ++n) {
        dlg::SelectTab(sheet, n);
        indexes.push_back(IndexOf(dlg::Page(sheet, n)));
    }
    return indexes;
}

SheetSession* SessionOf(HWND sheet) {
    return reinterpret_cast<SheetSession*>(GetWindowLongPtrW(dlg::Page(sheet, 0), DWLP_USER));
}

std::u16string TextSetting(BYTE* settings, WORD ddmid) {
    const WCHAR* text = Ddm_GetTypedText(settings, nullptr, ddmid);
    return text ? std::u16string(text) : std::u16string();
}

class PropertySheets : public VqprnuiTest {
  protected:
    void SetUp() override {
        VqprnuiTest::SetUp();
        // An installed printer has its identifier, which names the user's own key of it.
        ASSERT_NO_FATAL_FAILURE(GiveOfficeItsId());
    }
    // The document sheet of an application's DocumentProperties; the entry's answer.
    LONG Document(DWORD mode, plat::DialogScript script, const DEVMODEW* input = nullptr,
                  HWND owner = nullptr) {
        plat::SetDialogScript(std::move(script));
        output_.assign(kDriverDevmodeSize, 0xEE);
        std::u16string name = u"Office";
        return Entry<DocumentProperties>("DrvDocumentProperties")(
            owner, printer_, name.data(), reinterpret_cast<DEVMODEW*>(output_.data()),
            const_cast<DEVMODEW*>(input), mode);
    }
    bool HasStoredDeviceRecord(int kind) {
        ModelHandle* model = Ddd_OpenModel(printer_);
        std::vector<BYTE> record(kDeviceRecordSize);
        BYTE* fax = nullptr;
        BYTE* sheet = nullptr;
        DWORD length = 0;
        const int loaded =
            Prd_LoadDocProp(printer_, model, nullptr, kind, &fax, record.data(), &sheet, &length);
        GlobalFree(fax);
        GlobalFree(sheet);
        Ddd_CloseModel(model);
        return loaded == 1;
    }
    DWORD DsValue(const WCHAR* name, BYTE* value) {
        DWORD type = 0, needed = 0;
        return GetPrinterDataExW(printer_, u"DsDriver", name, &type, value, 1, &needed);
    }
    static std::u16string User() {
        WCHAR user[257] = {};
        DWORD size = 257;
        GetUserNameW(user, &size);
        return user;
    }
    DEVMODEW* Out() { return reinterpret_cast<DEVMODEW*>(output_.data()); }
};

TEST_F(PropertySheets, EachSheetShowsItsTabs) {
    struct Case {
        const char* name;
        modelgen::SampleCapabilities extra;
        bool document;
        std::vector<int> tabs;
    };
    const Case cases[] = {
        {"document", {}, true, {1, 2, 3, 13, 17}},
        {"device", {}, false, {5, 6}},
        {"device, capability bit 25", {1u << 25, 0}, false, {46, 6}},
    };
    for (const Case& c : cases) {
        UseModel(c.extra);
        std::vector<int> shown;
        auto script = [&](HWND sheet, const plat::ModalCall&) {
            shown = Tabs(sheet);
            dlg::PressCancel(sheet);
        };
        if (c.document) {
            EXPECT_EQ(Document(DM_PROMPT | DM_COPY, script), IDCANCEL) << c.name;
        } else {
            EXPECT_FALSE(Device(script)) << c.name;
        }
        EXPECT_EQ(shown, c.tabs) << c.name;
    }
}

// OK of an application's sheet hands back the edited DEVMODE with the device record in a
// document-property file of the driver's own folder; Cancel hands back and stores nothing.
TEST_F(PropertySheets, DocumentSheetOkStoresTheDevmodeAndCancelNothing) {
    const LONG ok = Document(DM_PROMPT | DM_COPY, [](HWND sheet, const plat::ModalCall&) {
        reinterpret_cast<DEVMODEW*>(SessionOf(sheet)->current.settings)->dmOrientation =
            DMORIENT_LANDSCAPE;
        dlg::PressOk(sheet);
    });
    ASSERT_EQ(ok, IDOK);
    EXPECT_EQ(Out()->dmSize, 220);
    EXPECT_EQ(Out()->dmDriverExtra, 1336);
    EXPECT_EQ(Out()->dmOrientation, DMORIENT_LANDSCAPE);
    const std::u16string file = TextSetting(output_.data(), kDocPropFileSetting);
    const std::u16string folder = Dpf_DriverDataFolder() + u"\\";
    ASSERT_EQ(file.substr(0, folder.size()), folder);
    EXPECT_NE(GetFileAttributesW(file.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(Ddm_GetTypedValue(output_.data(), nullptr, kPerUserStoreSetting, kDdmByte), 1u);
    // The device record of the file loads.
    std::vector<BYTE> record(kDeviceRecordSize);
    EXPECT_EQ(Prd_ReadDocPropFile(file.c_str(), nullptr, record.data(), nullptr, nullptr), 1);

    // Given back to the sheet, the same file is used again; a second OK makes no other file.
    std::vector<BYTE> input = output_;
    ASSERT_EQ(
        Document(
            DM_PROMPT | DM_COPY, [](HWND sheet, const plat::ModalCall&) { dlg::PressOk(sheet); },
            reinterpret_cast<DEVMODEW*>(input.data())),
        IDOK);
    EXPECT_EQ(TextSetting(output_.data(), kDocPropFileSetting), file);
    EXPECT_EQ(Out()->dmOrientation, DMORIENT_LANDSCAPE);

    // Cancel: the caller's buffer is as it was.
    const LONG cancel = Document(DM_PROMPT | DM_COPY, [](HWND sheet, const plat::ModalCall&) {
        reinterpret_cast<DEVMODEW*>(SessionOf(sheet)->current.settings)->dmOrientation =
            DMORIENT_PORTRAIT;
        dlg::PressCancel(sheet);
    });
    EXPECT_EQ(cancel, IDCANCEL);
    EXPECT_EQ(output_, std::vector<BYTE>(kDriverDevmodeSize, 0xEE));
}

// An application asking for the printer's DEVMODE, with or without the sheet, reads upright
// pages at full scale even where the model gives neither a default: a DEVMODE of orientation 0
// or scale 0 is one no application can print with.
TEST_F(PropertySheets, TheDevmodeHandedOutHasUprightPagesAtFullScale) {
    struct Case {
        const char* name;
        DWORD mode;
        plat::DialogScript script;
        LONG answer;
    };
    const Case cases[] = {
        {"no sheet", DM_OUT_BUFFER, nullptr, 1},
        {"sheet", DM_IN_PROMPT | DM_OUT_BUFFER,
         [](HWND sheet, const plat::ModalCall&) { dlg::PressOk(sheet); }, IDOK},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Document(c.mode, c.script), c.answer) << c.name;
        EXPECT_EQ(Out()->dmOrientation, DMORIENT_PORTRAIT) << c.name;
        EXPECT_EQ(Out()->dmScale, 100) << c.name;
    }
}

// The shell's two document sheets store the device record where their host says: the
// printer's defaults in the printer's data (only for a user who may change them), the user's
// preferences in the user's own key. An application's DEVMODE names no file then.
TEST_F(PropertySheets, TheShellsSheetsStoreWhereTheirHostSays) {
    struct Case {
        const char* name;
        const char16_t* title;
        DWORD extraMode;
        bool refused;
        LONG answer;
        bool printerStore;
        bool userStore;
    };
    const Case cases[] = {
        {"preferences", u"Office Printing Preferences", 0, false, IDOK, false, true},
        {"defaults", u"Office Printing Defaults", 0, false, IDOK, true, false},
        // The view-only sheet of a user without the right keeps the defaults as they are.
        {"defaults, no permission", u"Office Printing Defaults", DM_NOPERMISSION, true, IDOK, false,
         false},
        // A user the spooler refuses cannot have the printer opened to store: the OK fails, and
        // the application hears that nothing was taken.
        {"defaults, refused", u"Office Printing Defaults", 0, true, IDCANCEL, false, false},
    };
    for (const Case& c : cases) {
        // Each case on a fresh machine.
        if (&c != cases) {
            TearDown();
            SetUp();
        }
        if (c.refused) {
            ASSERT_EQ(plat::SetPrinterAccessRefused(u"Office", User(), true), 0u);
        }
        // The shell's printer folder owns the sheet, whose title it gives.
        HWND folder = plat::CreateTestWindow({});
        const LONG answer = Document(
            DM_PROMPT | DM_COPY | DM_USER_DEFAULT | c.extraMode,
            [&](HWND sheet, const plat::ModalCall&) {
                SetWindowTextW(sheet, c.title);
                dlg::PressOk(sheet);
            },
            nullptr, folder);
        plat::DestroyTestWindow(folder);
        EXPECT_EQ(answer, c.answer) << c.name;
        EXPECT_EQ(HasStoredDeviceRecord(kStorePrinterData), c.printerStore) << c.name;
        EXPECT_EQ(HasStoredDeviceRecord(kStorePerUser), c.userStore) << c.name;
        if (answer == IDOK) {
            EXPECT_EQ(TextSetting(output_.data(), kDocPropFileSetting), u"") << c.name;
        }
        if (c.printerStore || c.userStore) {
            EXPECT_EQ(Ddm_GetTypedValue(output_.data(), nullptr, kPerUserStoreSetting, kDdmByte),
                      c.printerStore ? 0u : 1u)
                << c.name;
        }
    }
}

// A DEVMODE that names any file but one the driver made in the user's own folder: the sheet
// neither reads, writes, registers nor deletes it, and OK makes a file of its own.
TEST_F(PropertySheets, ADevmodeNamingAnotherFileLeavesItAlone) {
    const std::string kept = "not a document-property file";
    WriteDriveFile("outside.tmp", kept);
    const std::u16string folder = Dpf_DriverDataFolder();
    const std::u16string names[] = {
        u"C:\\outside.tmp",
        u"\\\\server\\share\\vq.tmp",
        u"\\\\.\\pipe\\vq",
        u"COM1",
        folder + u"\\..\\..\\..\\..\\..\\..\\outside.tmp",
    };
    for (const std::u16string& name : names) {
        // The printer's own DEVMODE with the name put in.
        ASSERT_EQ(Document(DM_COPY, nullptr), 1);
        std::vector<BYTE> input = output_;
        const WCHAR* text = name.c_str();
        ASSERT_EQ(Ddm_SetValue(kDocPropFileSetting, input.data(), nullptr, kDdmText,
                               static_cast<LONG>((name.size() + 1) * 2), &text),
                  kDdmOk);
        ASSERT_EQ(Document(
                      DM_PROMPT | DM_COPY,
                      [](HWND sheet, const plat::ModalCall&) { dlg::PressOk(sheet); },
                      reinterpret_cast<DEVMODEW*>(input.data())),
                  IDOK);
        const std::u16string made = TextSetting(output_.data(), kDocPropFileSetting);
        EXPECT_EQ(made.substr(0, folder.size() + 1), folder + u"\\") << plat::ToUtf8(name);
        EXPECT_EQ(ReadDriveFile("outside.tmp"), kept) << plat::ToUtf8(name);
    }
}

TEST_F(PropertySheets, DocumentPropertiesAnswerTheSpoolersConventions) {
    // Without a mode or an output DEVMODE: the size, and nothing opened (no printer either).
    auto entry = Entry<DocumentProperties>("DrvDocumentProperties");
    std::vector<BYTE> out(kDriverDevmodeSize);
    EXPECT_EQ(entry(nullptr, nullptr, nullptr, reinterpret_cast<DEVMODEW*>(out.data()), nullptr, 0),
              1556);
    EXPECT_EQ(entry(nullptr, nullptr, nullptr, nullptr, nullptr, DM_PROMPT | DM_COPY), 1556);
    EXPECT_TRUE(plat::ModalCalls().empty());
    auto advanced = Entry<AdvancedProperties>("DrvAdvancedDocumentProperties");
    EXPECT_EQ(advanced(nullptr, nullptr, nullptr, nullptr, nullptr), TRUE);
    // The sheet export without the host's record: document properties without a sheet.
    auto sheets = Entry<SheetExport>("DrvDocumentPropertySheets");
    DOCUMENTPROPERTYHEADER query{sizeof query, 0, printer_, nullptr, nullptr, nullptr, 0, 0};
    EXPECT_EQ(sheets(nullptr, reinterpret_cast<LPARAM>(&query)), 1556);
    EXPECT_EQ(query.cbOut, 1556u);
    EXPECT_EQ(sheets(nullptr, 0), -1);
    EXPECT_EQ(Entry<SheetExport>("DrvDevicePropertySheets")(nullptr, 0), -1);

    // The advanced properties prompt and copy (DM_ADVANCED | DM_PROMPT | DM_COPY).
    bool shown = false;
    plat::SetDialogScript([&](HWND sheet, const plat::ModalCall&) {
        shown = true;
        reinterpret_cast<DEVMODEW*>(SessionOf(sheet)->current.settings)->dmOrientation =
            DMORIENT_LANDSCAPE;
        dlg::PressOk(sheet);
    });
    std::u16string name = u"Office";
    out.assign(kDriverDevmodeSize, 0);
    EXPECT_EQ(
        advanced(nullptr, printer_, name.data(), reinterpret_cast<DEVMODEW*>(out.data()), nullptr),
        TRUE);
    EXPECT_TRUE(shown);
    EXPECT_EQ(reinterpret_cast<DEVMODEW*>(out.data())->dmOrientation, DMORIENT_LANDSCAPE);

    // A printer that is none: the sheet cannot open, and the spooler's error stands.
    plat::SetDialogScript(nullptr);
    SetLastError(0);
    EXPECT_EQ(entry(nullptr, reinterpret_cast<HANDLE>(0x5150), name.data(),
                    reinterpret_cast<DEVMODEW*>(out.data()), nullptr, DM_PROMPT | DM_COPY),
              -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// What the sheet holds while it shows: its flags by kind and mode, the user's right, and the
// user-defined papers described by their spooler forms.
TEST_F(PropertySheets, TheSheetsContextHoldsFlagsRightsAndPapers) {
    {
        // A form of the second user-defined paper, 100 × 150 mm; the third has none.
        HANDLE admin = Admin();
        std::u16string form = u"Custom2";
        FORM_INFO_1W info{FORM_USER, form.data(), {100000, 150000}, {0, 0, 100000, 150000}};
        ASSERT_TRUE(AddFormW(admin, 1, reinterpret_cast<BYTE*>(&info)));
        ClosePrinter(admin);
    }
    struct Case {
        const char* name;
        bool document;
        DWORD mode;
        bool refused;
        WORD flags;
        int canChange;
    };
    const Case cases[] = {
        {"document", true, DM_PROMPT | DM_COPY, false, 0x21, 1},
        {"user default", true, DM_PROMPT | DM_COPY | DM_USER_DEFAULT, false, 0x11, 1},
        {"no permission", true, DM_PROMPT | DM_COPY | DM_NOPERMISSION, false, 0x21, 0},
        {"device", false, 0, false, 0x12, 1},
        {"device, refused", false, 0, true, 0x12, 0},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(plat::SetPrinterAccessRefused(u"Office", User(), c.refused), 0u);
        WORD flags = 0;
        int canChange = -1;
        std::vector<LONG> papers;
        auto script = [&](HWND sheet, const plat::ModalCall&) {
            SheetSession* session = SessionOf(sheet);
            flags = session->state->sheetFlags;
            canChange = session->state->canChange;
            for (int slot = 1; slot <= 2; ++slot) {
                LONG width = 0, length = 0;
                Ddm_GetInt(static_cast<WORD>(setting::kSlotWidth + slot), nullptr,
                           session->current.printerData, &width);
                Ddm_GetInt(static_cast<WORD>(setting::kSlotLength + slot), nullptr,
                           session->current.printerData, &length);
                papers.insert(papers.end(), {width, length});
            }
            dlg::PressCancel(sheet);
        };
        if (c.document) {
            Document(c.mode, script);
        } else {
            Device(script);
        }
        EXPECT_EQ(flags, c.flags) << c.name;
        EXPECT_EQ(canChange, c.canChange) << c.name;
        EXPECT_EQ(papers, (std::vector<LONG>{1000, 1500, 2100, 2970})) << c.name;
    }
    // Asking the right wrote nothing into the printer's data.
    DWORD type = 0, needed = 0;
    BYTE value[4] = {};
    std::u16string permission = u"Permission";
    EXPECT_EQ(GetPrinterDataW(printer_, permission.data(), &type, value, sizeof value, &needed),
              static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

// OK of the device sheet stores the printer's settings and the "DsDriver" values; Cancel
// stores nothing; a record a newer driver stored is kept whole, and the user is told.
TEST_F(PropertySheets, DeviceSheetOkStoresThePrinterSettings) {
    BYTE value = 0xAA;
    DWORD length = 0;
    EXPECT_FALSE(Device([](HWND sheet, const plat::ModalCall&) { dlg::PressCancel(sheet); }));
    EXPECT_EQ(DsValue(u"printDuplexSupported", &value), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(Prd_ReadIndexedData(printer_, kPrdPrinterData, nullptr, &length), 0);

    // A newer driver's record.
    std::vector<BYTE> stored(kPrinterDataRecordSize);
    ModelHandle* model = Ddd_OpenModel(printer_);
    ASSERT_EQ(Prd_LoadPrinterData(printer_, stored.data(), model), 1);
    Ddd_CloseModel(model);
    LONG version = 0;
    ASSERT_TRUE(Ddm_GetInt(setting::kPrinterDataVersion, nullptr, stored.data(), &version));
    const WORD newer = static_cast<WORD>(version + 1);
    ASSERT_EQ(Ddm_SetValue(setting::kPrinterDataVersion, nullptr, stored.data(), kDdmUint16,
                           sizeof newer, &newer),
              kDdmOk);
    // The newer driver stores it while the sheet is open.
    HANDLE admin = Admin();
    EXPECT_FALSE(Device([&](HWND sheet, const plat::ModalCall&) {
        ASSERT_EQ(
            Prd_WriteIndexedData(admin, stored.data(), kPrinterDataRecordSize, kPrdPrinterData), 1);
        dlg::PressOk(sheet);
    }));
    std::vector<BYTE> after(kPrinterDataRecordSize);
    length = kPrinterDataRecordSize;
    ASSERT_EQ(Prd_ReadIndexedData(printer_, kPrdPrinterData, after.data(), &length), 1);
    EXPECT_EQ(after, stored);
    EXPECT_EQ(DsValue(u"printDuplexSupported", &value), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    ASSERT_EQ(plat::MessageBoxCalls().size(), 1u);
    EXPECT_EQ(plat::MessageBoxCalls()[0].caption, u"Office");

    // The record of this driver's version: OK stores it and both values, and tells nothing.
    const WORD current = static_cast<WORD>(version);
    Ddm_SetValue(setting::kPrinterDataVersion, nullptr, stored.data(), kDdmUint16, sizeof current,
                 &current);
    ASSERT_EQ(Prd_WriteIndexedData(admin, stored.data(), kPrinterDataRecordSize, kPrdPrinterData),
              1);
    ClosePrinter(admin);
    plat::ClearMessageBoxCalls();
    EXPECT_TRUE(Device([](HWND sheet, const plat::ModalCall&) { dlg::PressOk(sheet); }));
    EXPECT_EQ(DsValue(u"printDuplexSupported", &value), 0u);
    EXPECT_EQ(DsValue(u"printStaplingSupported", &value), 0u);
    EXPECT_TRUE(plat::MessageBoxCalls().empty());

    // The right taken away while the sheet is open: nothing can be stored, OK fails and the
    // user hears why.
    length = kPrinterDataRecordSize;
    ASSERT_EQ(Prd_ReadIndexedData(printer_, kPrdPrinterData, stored.data(), &length), 1);
    EXPECT_FALSE(Device([&](HWND sheet, const plat::ModalCall&) {
        ASSERT_EQ(plat::SetPrinterAccessRefused(u"Office", User(), true), 0u);
        dlg::PressOk(sheet);
    }));
    ASSERT_EQ(Prd_ReadIndexedData(printer_, kPrdPrinterData, after.data(), &length), 1);
    EXPECT_EQ(after, stored);
    ASSERT_EQ(plat::MessageBoxCalls().size(), 1u);
    EXPECT_EQ(plat::MessageBoxCalls()[0].text, u"The printer settings could not be saved.");
}

// The order of the host's calls of the sheet exports and the sheets' calls of the host, for
// one document and one device sheet closed with OK.
TEST_F(PropertySheets, HostCallOrder) {
    static std::vector<std::string> calls;
    static PFNCOMPROPSHEET realHost = nullptr;
    static SheetExport sheetExport = nullptr;
    struct Recorder {
        static LONG_PTR CALLBACK Host(HANDLE sheet, UINT function, LPARAM a, LPARAM b) {
            calls.push_back(function == CPSFUNC_ADD_HPROPSHEETPAGE ? "host ADD_HPROPSHEETPAGE"
                            : function == CPSFUNC_SET_RESULT
                                ? "host SET_RESULT " + std::to_string(b)
                                : "host " + std::to_string(function));
            return realHost(sheet, function, a, b);
        }
        static LONG CALLBACK Sheet(PROPSHEETUI_INFO* info, LPARAM lParam) {
            static const char* kReasons[] = {"INIT", "GET_INFO_HEADER", "DESTROY", "SET_RESULT"};
            if (info->Reason == PROPSHEETUI_REASON_INIT) {
                realHost = info->pfnComPropSheet;
                info->pfnComPropSheet = Host;
            }
            const LONG answer = sheetExport(info, lParam);
            calls.push_back(std::string(kReasons[info->Reason]) + " -> " + std::to_string(answer));
            return answer;
        }
    };
    std::u16string name = u"Office";
    for (bool document : {true, false}) {
        calls.clear();
        sheetExport =
            Entry<SheetExport>(document ? "DrvDocumentPropertySheets" : "DrvDevicePropertySheets");
        std::vector<BYTE> out(kDriverDevmodeSize);
        DOCUMENTPROPERTYHEADER documentHeader{sizeof documentHeader,
                                              0,
                                              printer_,
                                              name.data(),
                                              nullptr,
                                              reinterpret_cast<DEVMODEW*>(out.data()),
                                              0,
                                              DM_PROMPT | DM_COPY};
        DEVICEPROPERTYHEADER deviceHeader{sizeof deviceHeader, 0, printer_, nullptr};
        plat::SetDialogScript([](HWND sheet, const plat::ModalCall&) {
            calls.push_back("shown");
            dlg::PressOk(sheet);
            calls.push_back("closed");
        });
        DWORD result = 0;
        const LPARAM header = document ? reinterpret_cast<LPARAM>(&documentHeader)
                                       : reinterpret_cast<LPARAM>(&deviceHeader);
        EXPECT_EQ(CommonPropertySheetUIW(nullptr, Recorder::Sheet, header, &result), 1);
        EXPECT_EQ(result, static_cast<DWORD>(CPSUI_OK));
        const size_t pages = document ? 5 : 2;
        std::vector<std::string> expected = {};
        expected.insert(expected.end(), pages, "host ADD_HPROPSHEETPAGE");
        expected.insert(expected.end(),
                        {"INIT -> 1", "GET_INFO_HEADER -> 1", "shown", "host SET_RESULT 1",
                         "SET_RESULT -> 1", "closed", "DESTROY -> 1"});
        EXPECT_EQ(calls, expected);
        std::string order;
        for (const std::string& call : calls)
            order += (order.empty() ? "" : ", ") + call;
        std::printf("%s sheet: %s\n", document ? "document" : "device", order.c_str());
    }
}

}  // namespace
