// The entry points that answer without a property sheet, as the spooler and applications call
// them: vqprnui loaded by name, a handle on a printer of the sample model, the answers, sizes and
// last errors the callers read, and the error text cut to the caller's buffer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plat/facts.h"
#include "plat/le_bytes.h"
#include "vqprnui_fixture.h"

namespace {

using DeviceCapabilitiesProc = DWORD(WINAPI*)(HANDLE, LPWSTR, WORD, void*, DEVMODEW*);
using QueryColorProfileProc = BOOL(WINAPI*)(HANDLE, DEVMODEW*, ULONG, void*, ULONG*, FLONG*);
using ConvertDevModeProc = BOOL(WINAPI*)(LPWSTR, DEVMODEW*, DEVMODEW*, LONG*, DWORD);
using DevQueryPrintExProc = BOOL(WINAPI*)(DEVQUERYPRINT_INFO*);

// The public part and the driver's private part together: 220 bytes of dmSize plus 1336 bytes of
// dmDriverExtra make 1556, the size the conversion test below expects from the driver.
constexpr LONG kDevmodeSize = 1556;
// The -1 that DeviceCapabilities returns for a failed or unsupported query, seen as a DWORD.
constexpr DWORD kUnavailable = 0xFFFFFFFF;
// The first WORD after the 220 public bytes, so it must move if dmSize does. The driver writes
// 0x5110 here, and DevQueryPrintEx refuses a DEVMODE that holds another number.
constexpr size_t kPrivateVersionOffset = 220;

class CapabilityEntries : public VqprnuiTest {
  protected:
    // The base SetUp comes first, since Entry and printer_ are inherited from it. A missing export
    // fails the ASSERT, and gtest then skips the test body, so no test calls through a null
    // pointer.
    void SetUp() override {
        VqprnuiTest::SetUp();
        caps_ = Entry<DeviceCapabilitiesProc>("DrvDeviceCapabilities");
        profile_ = Entry<QueryColorProfileProc>("DrvQueryColorProfile");
        convert_ = Entry<ConvertDevModeProc>("DrvConvertDevMode");
        query_ = Entry<DevQueryPrintExProc>("DevQueryPrintEx");
        ASSERT_TRUE(caps_ && profile_ && convert_ && query_);
    }
    // The printer's default DEVMODE as the spooler gets it from the driver.
    std::vector<BYTE> DriverDefault() {
        // Filled with 0xEE rather than zeros, so that a call that writes nothing cannot pass for
        // one that returned an empty DEVMODE.
        std::vector<BYTE> out(kDevmodeSize, 0xEE);
        LONG size = kDevmodeSize;
        std::u16string name = u"Office";
        // EXPECT and not ASSERT, because ASSERT macros return void and cannot stand in a function
        // that returns a value.
        EXPECT_EQ(convert_(name.data(), nullptr, Dm(out), &size, CDM_DRIVER_DEFAULT), TRUE);
        return out;
    }
    // The buffer is a byte vector because the private part lies behind the DEVMODEW proper. The
    // pointer is valid only until the vector is resized or destroyed.
    static DEVMODEW* Dm(std::vector<BYTE>& bytes) {
        return reinterpret_cast<DEVMODEW*>(bytes.data());
    }
    // A printer registered with the data file MISSING.DDD, for the answers given when there is no
    // model data. The caller closes the handle.
    HANDLE Nowhere() {
        AddPrinter(u"Nowhere", u"MISSING.DDD");
        std::u16string name = u"Nowhere";
        HANDLE h = nullptr;
        EXPECT_TRUE(OpenPrinterW(name.data(), &h, nullptr));
        return h;
    }

    DeviceCapabilitiesProc caps_ = nullptr;
    QueryColorProfileProc profile_ = nullptr;
    ConvertDevModeProc convert_ = nullptr;
    DevQueryPrintExProc query_ = nullptr;
};

}  // namespace

TEST_F(CapabilityEntries, DeviceCapabilitiesOfTheSamplePrinter) {
    struct Case {
        WORD index;
        DWORD answer;
    };
    // A null output buffer asks for the count or the value alone. DC_SIZE and DC_EXTRA add up to
    // kDevmodeSize, and the last two rows are queries the driver does not answer for this printer.
    const Case cases[] = {
        {DC_PAPERS, 6},
        {DC_ENUMRESOLUTIONS, 2},
        {DC_COPIES, 999},
        {DC_COLORDEVICE, 1},
        {DC_PRINTRATE, 50},
        {DC_ORIENTATION, 90},
        {DC_SIZE, 220},
        {DC_EXTRA, 1336},
        {DC_DRIVER, 0x218C},
        {DC_NUP, kUnavailable},
        {DC_MEDIATYPES, kUnavailable},
    };
    for (const Case& c : cases)
        EXPECT_EQ(caps_(printer_, nullptr, c.index, nullptr, nullptr), c.answer) << c.index;

    // Seven elements for six papers: the last must keep 0xEEEE, which shows that the driver wrote
    // no more than it counted.
    std::vector<WORD> papers(7, 0xEEEE);
    ASSERT_EQ(caps_(printer_, nullptr, DC_PAPERS, papers.data(), nullptr), 6u);
    EXPECT_EQ(papers, (std::vector<WORD>{1, 5, 7, 8, 9, 11, 0xEEEE}));
    // Each name takes a fixed row of 64 characters, in the order of DC_PAPERS. Row 3 belongs to
    // papers[3], which is 8, DMPAPER_A3.
    std::vector<WCHAR> names(6 * 64);
    ASSERT_EQ(caps_(printer_, nullptr, DC_PAPERNAMES, names.data(), nullptr), 6u);
    EXPECT_EQ(std::u16string(names.data() + 3 * 64), u"A3");
    // Sizes are in tenths of a millimetre and in the same order: sizes[4] is paper 9, A4, so 210.0
    // x 297.0 mm.
    std::vector<POINT> sizes(6);
    ASSERT_EQ(caps_(printer_, nullptr, DC_PAPERSIZE, sizes.data(), nullptr), 6u);
    EXPECT_EQ(sizes[4].x, 2100);
    EXPECT_EQ(sizes[4].y, 2970);
    // Each resolution is a pair of LONGs, x then y, so an answer of 2 fills four elements.
    std::vector<LONG> dpi(4);
    ASSERT_EQ(caps_(printer_, nullptr, DC_ENUMRESOLUTIONS, dpi.data(), nullptr), 2u);
    EXPECT_EQ(dpi, (std::vector<LONG>{600, 600, 1200, 1200}));
}

TEST_F(CapabilityEntries, DeviceCapabilitiesTakeTheCallersDevmode) {
    // The caller's DEVMODE merges into the printer's settings before the answer.
    std::vector<BYTE> dm = DriverDefault();
    Dm(dm)->dmPaperSize = DMPAPER_A3;
    // A DEVMODE member counts only when its dmFields bit is set; without this line the A3 above
    // would say nothing.
    Dm(dm)->dmFields |= DM_PAPERSIZE;
    EXPECT_EQ(caps_(printer_, nullptr, DC_PAPERS, nullptr, Dm(dm)), 6u);
    // A DEVMODE that ends before its paper fields still answers, read only within its size.
    std::vector<BYTE> shortest(76, 0);
    // Written by offset: 64 is dmSpecVersion and 68 is dmSize. The 76 bytes end right after
    // dmFields, just before dmOrientation, and dmDriverExtra stays 0.
    le::Store16(shortest.data() + 64, DM_SPECVERSION);
    le::Store16(shortest.data() + 68, static_cast<WORD>(shortest.size()));
    EXPECT_EQ(caps_(printer_, nullptr, DC_PAPERS, nullptr, Dm(shortest)), 6u);
}

TEST_F(CapabilityEntries, BinsFollowTheCallersDevmode) {
    EXPECT_EQ(caps_(printer_, nullptr, DC_BINS, nullptr, nullptr), 6u);
    // Two-sided printing rules out the envelope feeder.
    std::vector<BYTE> dm = DriverDefault();
    Dm(dm)->dmDuplex = DMDUP_VERTICAL;
    Dm(dm)->dmFields |= DM_DUPLEX;
    // Room for the six bins of the unrestricted answer. Five are written, so the sixth element
    // keeps its filler.
    std::vector<WORD> bins(6, 0xEEEE);
    ASSERT_EQ(caps_(printer_, nullptr, DC_BINS, bins.data(), Dm(dm)), 5u);
    EXPECT_EQ(bins, (std::vector<WORD>{7, 1, 2, 3, 4, 0xEEEE}));
    // Bin names take rows of 24 characters. This call passes no DEVMODE, so the envelope feeder is
    // back as the sixth row, at 5 * 24.
    std::vector<WCHAR> names(6 * 24, 0xEEEE);
    ASSERT_EQ(caps_(printer_, nullptr, DC_BINNAMES, names.data(), nullptr), 6u);
    EXPECT_EQ(std::u16string(names.data()), u"Auto Select");
    EXPECT_EQ(std::u16string(names.data() + 5 * 24), u"Envelope Feeder");
}

TEST_F(CapabilityEntries, DeviceCapabilitiesWithoutModelData) {
    HANDLE nowhere = Nowhere();
    // The number of copies and the field mask are answered even without model data, while papers
    // and colour come back as unavailable.
    EXPECT_EQ(caps_(nowhere, nullptr, DC_COPIES, nullptr, nullptr), 999u);
    EXPECT_EQ(caps_(nowhere, nullptr, DC_FIELDS, nullptr, nullptr), 0x1FF13u);
    EXPECT_EQ(caps_(nowhere, nullptr, DC_PAPERS, nullptr, nullptr), kUnavailable);
    EXPECT_EQ(caps_(nowhere, nullptr, DC_COLORDEVICE, nullptr, nullptr), kUnavailable);
    ClosePrinter(nowhere);
}

TEST_F(CapabilityEntries, ColorProfileNameAndItsSize) {
    const std::u16string expected = u"P5000X1.icm";
    // The size is in bytes and includes the terminator: 11 characters plus 1, times 2, is 24. The
    // first call offers 23 and must fail.
    const ULONG needed = static_cast<ULONG>((expected.size() + 1) * 2);
    std::vector<BYTE> dm = DriverDefault();
    std::vector<WCHAR> buffer(64, 0xEEEE);
    ULONG size = needed - 1;
    FLONG flags = 0;
    // Cleared first, so that the code read below can only come from this call.
    SetLastError(0);
    EXPECT_EQ(profile_(printer_, Dm(dm), QCP_DEVICEPROFILE, buffer.data(), &size, &flags), FALSE);
    EXPECT_EQ(size, needed);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // A refused call leaves the buffer alone. It has set size to 24, which the next call passes
    // back as it is and succeeds.
    EXPECT_EQ(buffer[0], 0xEEEE);
    EXPECT_EQ(profile_(printer_, Dm(dm), QCP_DEVICEPROFILE, buffer.data(), &size, &flags), TRUE);
    EXPECT_EQ(std::u16string(buffer.data()), expected);
    // QCP_PROFILEDISK tells the caller that the buffer holds a profile's file name and not the
    // profile itself.
    EXPECT_EQ(flags, static_cast<FLONG>(QCP_PROFILEDISK));

    // Every pointer is needed, and only the device profile is answered.
    EXPECT_EQ(profile_(printer_, nullptr, QCP_DEVICEPROFILE, buffer.data(), &size, &flags), FALSE);
    EXPECT_EQ(profile_(printer_, Dm(dm), QCP_DEVICEPROFILE, nullptr, &size, &flags), FALSE);
    EXPECT_EQ(profile_(printer_, Dm(dm), QCP_DEVICEPROFILE, buffer.data(), &size, nullptr), FALSE);
    EXPECT_EQ(profile_(printer_, Dm(dm), QCP_SOURCEPROFILE, buffer.data(), &size, &flags), FALSE);
    HANDLE nowhere = Nowhere();
    // The arguments are those of the successful call except for the printer, so the missing model
    // data is what makes it fail.
    EXPECT_EQ(profile_(nowhere, Dm(dm), QCP_DEVICEPROFILE, buffer.data(), &size, &flags), FALSE);
    ClosePrinter(nowhere);
}

TEST_F(CapabilityEntries, ConvertDevModeSizesNamesAndModes) {
    std::u16string office = u"Office";
    std::vector<BYTE> out(kDevmodeSize, 0xEE);
    // One byte too few: the call must report 1556 in size, set the last error and leave the 0xEE
    // filler in place.
    LONG size = kDevmodeSize - 1;
    SetLastError(0);
    EXPECT_EQ(convert_(office.data(), nullptr, Dm(out), &size, CDM_DRIVER_DEFAULT), FALSE);
    EXPECT_EQ(size, kDevmodeSize);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(out[0], 0xEE);

    // The size is sufficient from here on, so each refusal below is due to the name or the pointer
    // passed.
    size = kDevmodeSize;
    EXPECT_EQ(convert_(nullptr, nullptr, Dm(out), &size, CDM_DRIVER_DEFAULT), FALSE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(convert_(office.data(), nullptr, Dm(out), nullptr, CDM_DRIVER_DEFAULT), FALSE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    std::u16string unknown = u"No Such Printer";
    EXPECT_EQ(convert_(unknown.data(), nullptr, Dm(out), &size, CDM_DRIVER_DEFAULT), FALSE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // The conversion takes a printer name and not a handle, so the printer only has to exist; its
    // handle is closed at once.
    ClosePrinter(Nowhere());
    std::u16string nowhere = u"Nowhere";
    EXPECT_EQ(convert_(nowhere.data(), nullptr, Dm(out), &size, CDM_DRIVER_DEFAULT), FALSE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    std::vector<BYTE> defaults = DriverDefault();
    EXPECT_EQ(Dm(defaults)->dmSize, 220);
    EXPECT_EQ(Dm(defaults)->dmDriverExtra, 1336);
    EXPECT_EQ(le::Load16(defaults.data() + kPrivateVersionOffset), 0x5110);
    // The current layout is kept as it is; the early Windows NT conversion is not offered.
    std::vector<BYTE> converted(kDevmodeSize, 0);
    size = kDevmodeSize;
    EXPECT_EQ(convert_(office.data(), Dm(defaults), Dm(converted), &size, CDM_CONVERT), TRUE);
    // The whole 1556 bytes are compared, private part included. The target began as zeros, so
    // equality means they were all carried over.
    EXPECT_EQ(converted, defaults);
    EXPECT_EQ(convert_(office.data(), Dm(defaults), Dm(converted), &size, CDM_CONVERT351), FALSE);
}

TEST_F(CapabilityEntries, DevQueryPrintExWritesTheErrorTextIntoTheCallersBuffer) {
    EXPECT_EQ(query_(nullptr), FALSE);
    DEVQUERYPRINT_INFO info{};
    info.cbSize = sizeof info;
    info.Level = 1;
    info.hPrinter = printer_;
    EXPECT_EQ(query_(&info), TRUE);  // no DEVMODE: nothing to refuse
    std::vector<BYTE> dm = DriverDefault();
    info.pDevMode = Dm(dm);
    EXPECT_EQ(query_(&info), TRUE);

    // Spoils the private version number, so that from here on each query refuses this DEVMODE.
    le::Store16(dm.data() + kPrivateVersionOffset, 0x1234);
    const std::u16string text = u"Invalid DEVMODE structure.";
    struct Case {
        DWORD length;
        std::u16string written;
    };
    // The text has 26 characters and needs 27 with its terminator. A length of 27 just fits, 26
    // keeps 25 characters, and 10 keeps 9.
    const Case cases[] = {
        {10, text.substr(0, 9)}, {64, text}, {27, text}, {26, text.substr(0, 25)}};
    for (const Case& c : cases) {
        // One element more than the driver is told about. It must still hold 0xEEEE after the
        // call.
        std::vector<WCHAR> buffer(c.length + 1, 0xEEEE);
        info.pszErrorStr = buffer.data();
        info.cchErrorStr = c.length;
        info.cchNeeded = 0;
        EXPECT_EQ(query_(&info), FALSE);
        EXPECT_EQ(std::u16string(buffer.data()), c.written) << c.length;
        // The full length is reported however short the buffer was, so a caller can allocate 27
        // characters and ask again.
        EXPECT_EQ(info.cchNeeded, 27u) << c.length;
        EXPECT_EQ(buffer[c.length], 0xEEEE) << "written past the buffer";
    }
}

TEST_F(CapabilityEntries, TracesEachEntryWithItsResult) {
    WriteDriveFile("Windows/System32/spool/drivers/x64/3/vqdrv.cfg", "[LOG]\nLog=3\n");
    // The library is reloaded after the configuration is written, so that the new module starts
    // with logging set. It goes back into module_, where Entry looks.
    FreeLibrary(module_);
    module_ = LoadLibraryW((std::u16string(plat::kDriverFolder) + u"vqprnui.dll").c_str());
    ASSERT_NE(module_, nullptr);
    // The pointers fetched in SetUp lead into the unloaded module, so all four must be looked up
    // again before any call.
    caps_ = Entry<DeviceCapabilitiesProc>("DrvDeviceCapabilities");
    convert_ = Entry<ConvertDevModeProc>("DrvConvertDevMode");
    query_ = Entry<DevQueryPrintExProc>("DevQueryPrintEx");
    profile_ = Entry<QueryColorProfileProc>("DrvQueryColorProfile");
    caps_(printer_, nullptr, DC_TRUETYPE, nullptr, nullptr);
    caps_(printer_, nullptr, DC_NUP, nullptr, nullptr);
    // One byte is too small, so this conversion fails with ERROR_INSUFFICIENT_BUFFER before the
    // null output could matter.
    LONG size = 1;
    std::u16string office = u"Office";
    SetLastError(0);
    convert_(office.data(), nullptr, nullptr, &size, CDM_DRIVER_DEFAULT);
    // The last error of the conversion survives the trace.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    query_(nullptr);
    profile_(nullptr, nullptr, 0, nullptr, nullptr, nullptr);
    const std::string log = ReadDriveFile("DEBUG_LOG/WIN2000/DDI_PRNUI_TRACE_LOG.txt");
    for (const char* line :
         {"DrvDeviceCapabilities RetValue = 0x00000006",
          "DrvDeviceCapabilities RetValue = 0xFFFFFFFF", "DrvConvertDevMode RetValue = 0",
          "DevQueryPrintEx RetValue = 0", "DrvQueryColorProfile RetValue = 0"}) {
        // Only the presence of each line is checked, not the order; a failure prints the whole
        // log.
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    }
}

TEST_F(CapabilityEntries, AnswersFollowWhatThePrintersDefaultsAreMadeOf) {
    // Without stored settings the answer stands on the printer's defaults; asked again, and
    // after the operating system they depend on has changed.
    constexpr DWORD kIcmFields = DM_ICMMETHOD | DM_ICMINTENT | DM_MEDIATYPE | DM_DITHERTYPE;
    const DWORD windows7 = caps_(printer_, nullptr, DC_FIELDS, nullptr, nullptr);
    EXPECT_EQ(windows7 & kIcmFields, kIcmFields);
    EXPECT_EQ(caps_(printer_, nullptr, DC_FIELDS, nullptr, nullptr), windows7);
    // Version 4.0 is Windows NT 4.0. There the four colour-management, media and dither bits must
    // vanish from the answer and the other bits stay.
    plat::OsVersionFacts nt4;
    nt4.major = 4;
    nt4.minor = 0;
    plat::SetOsVersion(nt4);
    EXPECT_EQ(caps_(printer_, nullptr, DC_FIELDS, nullptr, nullptr), windows7 & ~kIcmFields);
    // Default facts again. The first answer must return, so defaults computed for the other system
    // may not be reused, and later tests do not inherit version 4.0.
    plat::SetOsVersion(plat::OsVersionFacts{});
    EXPECT_EQ(caps_(printer_, nullptr, DC_FIELDS, nullptr, nullptr), windows7);
}
