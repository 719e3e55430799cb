// vqrender's entry points as GDI meets them: the library installed in the driver folder and
// loaded by name, its DRVFN table, driver enable and disable with the engine calls they make,
// its answers about itself, and the trace lines every entry writes.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "build_paths.h"
#include "machine_test.h"
#include "plat/engine.h"
#include "plat/library.h"

namespace {

// The last two tests compare this file as a whole, so one stray or missing line from any entry
// fails them.
constexpr const char* kTraceLog = "DEBUG_LOG/WIN2000/DDI_UM_TRACE_LOG.txt";
// Used only to place vqdrv.cfg through the drive helpers. The library itself is installed and
// loaded through plat::kDriverFolder, so a change of folder has to be made in both.
constexpr const char* kDriverFolderOnDrive = "Windows/System32/spool/drivers/x64/3/";

// One expected DRVFN: index is compared with iFunc, and name is looked up among the exports to get
// the address that pfn must hold.
struct TableRow {
    ULONG index;
    const char* name;
};
// The table GDI receives, in the driver's order.
constexpr TableRow kTable[] = {
    {0, "DrvEnablePDEV"},     {7, "DrvResetPDEV"},
    {1, "DrvCompletePDEV"},   {2, "DrvDisablePDEV"},
    {3, "DrvEnableSurface"},  {4, "DrvDisableSurface"},
    {18, "DrvBitBlt"},        {20, "DrvStretchBlt"},
    {19, "DrvCopyBits"},      {23, "DrvTextOut"},
    {26, "DrvQueryFont"},     {27, "DrvQueryFontTree"},
    {28, "DrvQueryFontData"}, {53, "DrvQueryAdvanceWidths"},
    {32, "DrvSendPage"},      {14, "DrvStrokePath"},
    {15, "DrvFillPath"},      {16, "DrvStrokeAndFillPath"},
    {12, "DrvRealizeBrush"},  {33, "DrvStartPage"},
    {35, "DrvStartDoc"},      {24, "DrvEscape"},
    {34, "DrvEndDoc"},        {37, "DrvGetGlyphMode"},
    {69, "DrvStretchBltROP"},
};

// GoogleTest builds a new fixture for each test, so each one installs, loads and unloads the
// library itself. A test that enables the driver successfully also disables it before it ends,
// because TearDown only unloads.
class VqrenderEntries : public MachineTest {
  protected:
    // The base class goes first and the file must be in place before LoadLibraryW asks for it. A
    // failed ASSERT here skips the test body, but GoogleTest still runs TearDown.
    void SetUp() override {
        MachineTest::SetUp();
        DWORD error = 0;
        ASSERT_TRUE(plat::InstallModule(VQRENDER_FILE, Driver(u"vqrender.dll"), &error)) << error;
        module_ = LoadLibraryW(Driver(u"vqrender.dll").c_str());
        ASSERT_NE(module_, nullptr) << GetLastError();
    }
    void TearDown() override {
        // module_ is still null when SetUp stopped before or at the load. Unloading comes before
        // the base class's own teardown, the reverse of the order in SetUp.
        if (module_) FreeLibrary(module_);
        MachineTest::TearDown();
    }

    static std::u16string Driver(const std::u16string& name) {
        return std::u16string(plat::kDriverFolder) + name;
    }
    template <class F>
    F Entry(const char* name) {
        // The cast checks nothing: F has to be the PFN_ type that belongs to the named export, or
        // the arguments are passed wrongly.
        return reinterpret_cast<F>(GetProcAddress(module_, name));
    }
    // Version and size go through unchanged, so a test can claim a smaller buffer than the one it
    // really passes.
    BOOL Enable(ULONG version, ULONG size, DRVENABLEDATA* data) {
        return Entry<PFN_DrvEnableDriver>("DrvEnableDriver")(version, size, data);
    }
    void Disable() { Entry<PFN_DrvDisableDriver>("DrvDisableDriver")(); }

    HMODULE module_ = nullptr;
};

// Compares the table row by row with kTable, so a reordered, missing or extra entry fails even if
// each function still works.
TEST_F(VqrenderEntries, HandsGdiItsTableInItsOrderWithTheIndexNumbers) {
    DRVENABLEDATA data{};
    ASSERT_TRUE(Enable(DDI_DRIVER_VERSION_NT5_01, sizeof data, &data));
    // The engine offers a version above 0x20000 here, so this shows that the driver reports its
    // own level and does not echo the one it was given.
    EXPECT_EQ(data.iDriverVersion, 0x20000u);
    // An ASSERT, because the loop below indexes pdrvfn by the length of kTable and would read past
    // a shorter table.
    ASSERT_EQ(data.c, std::size(kTable));
    for (size_t i = 0; i < std::size(kTable); ++i) {
        EXPECT_EQ(data.pdrvfn[i].iFunc, kTable[i].index) << i;
        // Both sides are cast to void* because pfn and the result of GetProcAddress have different
        // function pointer types. Equality means that the table and the export lead to the same
        // code.
        EXPECT_EQ(reinterpret_cast<void*>(data.pdrvfn[i].pfn),
                  reinterpret_cast<void*>(GetProcAddress(module_, kTable[i].name)))
            << kTable[i].name;
    }
    // Exported by name, not in the table.
    for (const char* name : {"DrvEnableDriver", "DrvDisableDriver", "DrvQueryDriverInfo"})
        EXPECT_NE(GetProcAddress(module_, name), nullptr) << name;
    Disable();
}

TEST_F(VqrenderEntries, RefusesAnOlderEngineOrASmallBufferAndLeavesItUntouched) {
    // Each row breaks a limit: 0x1FFFF is one below the accepted version with a full size, 12 is
    // short of the 16 bytes of a 64-bit DRVENABLEDATA (two ULONGs and a pointer), and version 0 is
    // far too old.
    const struct {
        ULONG version;
        ULONG size;
    } refused[] = {{0x1FFFF, 16}, {0x20000, 12}, {0, 16}};
    for (const auto& c : refused) {
        DRVENABLEDATA data;
        // The pattern makes a write to any of the 16 bytes visible, which a zeroed struct would
        // hide if the driver stored zeros.
        std::memset(&data, 0xAB, sizeof data);
        // Cleared so that an error left by the previous row cannot pass for this one's.
        SetLastError(0);
        EXPECT_FALSE(Enable(c.version, c.size, &data)) << c.version << " " << c.size;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_DRIVER_LEVEL));
        const BYTE* bytes = reinterpret_cast<const BYTE*>(&data);
        EXPECT_TRUE(std::all_of(bytes, bytes + sizeof data, [](BYTE b) { return b == 0xAB; }));
    }
    // The exact limits, version 0x20000 and 16 bytes, are accepted, so both checks refuse only
    // what lies below them. The count of 25 is the number of rows in kTable.
    DRVENABLEDATA data{};
    EXPECT_TRUE(Enable(0x20000, 16, &data));
    EXPECT_EQ(data.c, 25u);
    Disable();
}

// Follows one allocation through its life: the recorded engine call gives the address of the glyph
// set, and GlobalSize on that address tells whether the block still exists.
TEST_F(VqrenderEntries, BuildsTheSharedGlyphSetAtEnableAndFreesItAtDisable) {
    DRVENABLEDATA data{};
    ASSERT_TRUE(Enable(0x20000, sizeof data, &data));
    const auto calls = plat::EngineCalls();
    // Exactly one engine call is expected during enable. The ASSERT also protects the calls[0]
    // accesses below from an empty list.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].name, "EngComputeGlyphSet");
    // Code page 0, first character 0 and 256 characters, which is why the set must report 256
    // supported glyphs.
    EXPECT_EQ(calls[0].args, (std::vector<LONG_PTR>{0, 0, 256}));
    auto* set = reinterpret_cast<FD_GLYPHSET*>(calls[0].result);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->cGlyphsSupported, 256u);
    // The set is a single global block whose size matches its own cjThis, so one free releases all
    // of it.
    EXPECT_EQ(GlobalSize(set), set->cjThis);
    Disable();
    // After the disable only the address is used. Reading a field through set would touch freed
    // memory.
    EXPECT_EQ(GlobalSize(set), 0u) << "the glyph set outlived DrvDisableDriver";
}

TEST_F(VqrenderEntries, EnableFailsWhenTheEngineCannotBuildTheGlyphSet) {
    // The failure is selected by the engine function's name and stays on until it is switched off
    // below.
    plat::SetEngineFailure("EngComputeGlyphSet", true);
    DRVENABLEDATA data{};
    EXPECT_FALSE(Enable(0x20000, sizeof data, &data));
    // The table was handed over all the same; GDI looks only at the answer.
    EXPECT_EQ(data.c, 25u);
    // Disabling after a failed enable has to work with no glyph set to free. The second enable
    // then shows that the failure left nothing behind that blocks a retry.
    Disable();
    plat::SetEngineFailure("EngComputeGlyphSet", false);
    EXPECT_TRUE(Enable(0x20000, sizeof data, &data));
    Disable();
}

TEST_F(VqrenderEntries, AnswersThatItIsAUserModeDriver) {
    auto query = Entry<PFN_DrvQueryDriverInfo>("DrvQueryDriverInfo");
    // A DWORD answer needs 4 bytes: 4 and 8 are accepted, while 3, or a null buffer with size 4,
    // fails but still reports 4 as needed. The unknown mode 2 is refused before needed is written,
    // so its marker 0xEEEE remains.
    const struct {
        DWORD mode;
        DWORD size;
        bool withBuffer;
        BOOL answer;
        DWORD error;
        DWORD needed;
    } cases[] = {
        {DRVQUERY_USERMODE, 4, true, TRUE, 0, 4},
        {DRVQUERY_USERMODE, 8, true, TRUE, 0, 4},
        {DRVQUERY_USERMODE, 3, true, FALSE, ERROR_INSUFFICIENT_BUFFER, 4},
        {DRVQUERY_USERMODE, 4, false, FALSE, ERROR_INSUFFICIENT_BUFFER, 4},
        {2, 4, true, FALSE, ERROR_INVALID_PARAMETER, 0xEEEE},
    };
    for (const auto& c : cases) {
        // Marker values, neither of them a possible answer, that show whether the entry wrote to
        // each output.
        DWORD value = 0xDDDD, needed = 0xEEEE;
        SetLastError(0);
        EXPECT_EQ(query(c.mode, c.withBuffer ? &value : nullptr, c.size, &needed), c.answer)
            << c.mode << " " << c.size;
        // The error is compared only on refusal; the 0 in the successful rows is a filler.
        if (!c.answer) {
            EXPECT_EQ(GetLastError(), c.error);
        }
        EXPECT_EQ(needed, c.needed);
        // Success stores 1; a refusal leaves the marker in place even when the buffer was given.
        EXPECT_EQ(value, c.answer ? 1u : 0xDDDDu);
    }
}

TEST_F(VqrenderEntries, AsksForGlyphHandlesOfEveryFont) {
    auto mode = Entry<PFN_DrvGetGlyphMode>("DrvGetGlyphMode");
    // A device font, a TrueType font and no font at all must get the same answer, with a null PDEV
    // too, so the entry may not read through either argument.
    FONTOBJ device{}, trueType{};
    device.flFontType = FO_TYPE_DEVICE;
    trueType.flFontType = FO_TYPE_TRUETYPE;
    for (FONTOBJ* font : {&device, &trueType, static_cast<FONTOBJ*>(nullptr)})
        EXPECT_EQ(mode(nullptr, font), 1u);
}

// One call of an entry with no PDEV, the exit line it must trace and the error it leaves (0:
// none to check).
struct TracedCall {
    // Goes into the expected "IN <<" line. The exit text is kept separately because it repeats the
    // name and, for entries that return something, adds the value.
    const char* name;
    std::function<void(HMODULE)> call;
    std::string exit;
    DWORD error;
};

// A free function, unlike the fixture's Entry, so that the capture-free lambdas in the call list
// can use it with the module they are handed.
template <class F>
F Get(HMODULE module, const char* name) {
    return reinterpret_cast<F>(GetProcAddress(module, name));
}

// Calls the entries in sequence, from DrvEnableDriver to DrvDisableDriver, builds the expected log
// in the same order and compares the two once at the end.
TEST_F(VqrenderEntries, EveryEntryTracesItsNameAndItsExactExitLine) {
    // Written when the library is already loaded but before its first entry is called, so the
    // trace below depends on the configuration being read no earlier than that first call.
    WriteDriveFile(std::string(kDriverFolderOnDrive) + "vqdrv.cfg", "[LOG]\nLog=3\n");
    const DWORD bad = ERROR_INVALID_PARAMETER;
    // Exit lines take three forms: the bare name for entries without a result, a decimal number
    // for counts and BOOLs, and eight hex digits for pointers and handles, as in 0x00000000.
    const std::vector<TracedCall> calls = {
        {"DrvEnableDriver",
         [](HMODULE m) {
             DRVENABLEDATA data{};
             Get<PFN_DrvEnableDriver>(m, "DrvEnableDriver")(0x20000, sizeof data, &data);
         },
         "DrvEnableDriver RetValue = 1", 0},
        {"DrvQueryDriverInfo",
         [](HMODULE m) {
             DWORD value = 0, needed = 0;
             Get<PFN_DrvQueryDriverInfo>(m, "DrvQueryDriverInfo")(1, &value, 4, &needed);
         },
         "DrvQueryDriverInfo RetValue = 1", 0},
        {"DrvEnablePDEV",
         [](HMODULE m) {
             Get<PFN_DrvEnablePDEV>(m, "DrvEnablePDEV")(nullptr, nullptr, 0, nullptr, 0, nullptr, 0,
                                                        nullptr, nullptr, nullptr, nullptr);
         },
         "DrvEnablePDEV RetValue = 0x00000000", 0},
        {"DrvResetPDEV",
         [](HMODULE m) { Get<PFN_DrvResetPDEV>(m, "DrvResetPDEV")(nullptr, nullptr); },
         "DrvResetPDEV RetValue = 0", bad},
        {"DrvCompletePDEV",
         [](HMODULE m) { Get<PFN_DrvCompletePDEV>(m, "DrvCompletePDEV")(nullptr, nullptr); },
         "DrvCompletePDEV", bad},
        {"DrvEnableSurface",
         [](HMODULE m) { Get<PFN_DrvEnableSurface>(m, "DrvEnableSurface")(nullptr); },
         "DrvEnableSurface RetValue = 0x00000000", bad},
        {"DrvStartDoc",
         [](HMODULE m) { Get<PFN_DrvStartDoc>(m, "DrvStartDoc")(nullptr, nullptr, 0); },
         "DrvStartDoc RetValue = 0", bad},
        {"DrvStartPage", [](HMODULE m) { Get<PFN_DrvStartPage>(m, "DrvStartPage")(nullptr); },
         "DrvStartPage RetValue = 0", bad},
        {"DrvBitBlt",
         [](HMODULE m) {
             Get<PFN_DrvBitBlt>(m, "DrvBitBlt")(nullptr, nullptr, nullptr, nullptr, nullptr,
                                                nullptr, nullptr, nullptr, nullptr, nullptr,
                                                ROP4_SRCCOPY);
         },
         "DrvBitBlt RetValue = 0", bad},
        {"DrvStretchBlt",
         [](HMODULE m) {
             Get<PFN_DrvStretchBlt>(m, "DrvStretchBlt")(nullptr, nullptr, nullptr, nullptr, nullptr,
                                                        nullptr, nullptr, nullptr, nullptr, nullptr,
                                                        COLORONCOLOR);
         },
         "DrvStretchBlt RetValue = 0", bad},
        {"DrvStretchBltROP",
         [](HMODULE m) {
             Get<PFN_DrvStretchBltROP>(m, "DrvStretchBltROP")(
                 nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                 nullptr, COLORONCOLOR, nullptr, ROP4_SRCCOPY);
         },
         "DrvStretchBltROP RetValue = 0", bad},
        {"DrvCopyBits",
         [](HMODULE m) {
             Get<PFN_DrvCopyBits>(m, "DrvCopyBits")(nullptr, nullptr, nullptr, nullptr, nullptr,
                                                    nullptr);
         },
         "DrvCopyBits RetValue = 0", bad},
        {"DrvTextOut",
         [](HMODULE m) {
             Get<PFN_DrvTextOut>(m, "DrvTextOut")(nullptr, nullptr, nullptr, nullptr, nullptr,
                                                  nullptr, nullptr, nullptr, nullptr, 0x0D0D);
         },
         "DrvTextOut RetValue = 0", bad},
        {"DrvStrokePath",
         [](HMODULE m) {
             Get<PFN_DrvStrokePath>(m, "DrvStrokePath")(nullptr, nullptr, nullptr, nullptr, nullptr,
                                                        nullptr, nullptr, 0x0D0D);
         },
         "DrvStrokePath RetValue = 0", bad},
        {"DrvFillPath",
         [](HMODULE m) {
             Get<PFN_DrvFillPath>(m, "DrvFillPath")(nullptr, nullptr, nullptr, nullptr, nullptr,
                                                    0x0D0D, FP_ALTERNATEMODE);
         },
         "DrvFillPath RetValue = 0", bad},
        {"DrvStrokeAndFillPath",
         [](HMODULE m) {
             Get<PFN_DrvStrokeAndFillPath>(m, "DrvStrokeAndFillPath")(
                 nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0x0D0D,
                 FP_WINDINGMODE);
         },
         "DrvStrokeAndFillPath RetValue = 0", bad},
        {"DrvRealizeBrush",
         [](HMODULE m) {
             Get<PFN_DrvRealizeBrush>(m, "DrvRealizeBrush")(nullptr, nullptr, nullptr, nullptr,
                                                            nullptr, 0);
         },
         "DrvRealizeBrush RetValue = 0", bad},
        {"DrvQueryFont",
         [](HMODULE m) {
             ULONG_PTR id = 0;
             Get<PFN_DrvQueryFont>(m, "DrvQueryFont")(nullptr, 0, 1, &id);
         },
         "DrvQueryFont RetValue = 0x00000000", bad},
        {"DrvQueryFontTree",
         [](HMODULE m) {
             ULONG_PTR id = 0;
             Get<PFN_DrvQueryFontTree>(m, "DrvQueryFontTree")(nullptr, 0, 1, QFT_GLYPHSET, &id);
         },
         "DrvQueryFontTree RetValue = 0x00000000", bad},
        {"DrvQueryFontData",
         [](HMODULE m) {
             FONTOBJ font{};
             // The FONTOBJ is real, so only the PDEV is missing. Failure is -1 here and not 0,
             // since this entry returns a byte count and 0 could be a valid one.
             Get<PFN_DrvQueryFontData>(m, "DrvQueryFontData")(nullptr, &font, 1, 0, nullptr,
                                                              nullptr, 0);
         },
         "DrvQueryFontData RetValue = -1", bad},
        {"DrvQueryAdvanceWidths",
         [](HMODULE m) {
             Get<PFN_DrvQueryAdvanceWidths>(m, "DrvQueryAdvanceWidths")(nullptr, nullptr, 0,
                                                                        nullptr, nullptr, 0);
         },
         "DrvQueryAdvanceWidths RetValue = 0", bad},
        {"DrvGetGlyphMode",
         [](HMODULE m) { Get<PFN_DrvGetGlyphMode>(m, "DrvGetGlyphMode")(nullptr, nullptr); },
         "DrvGetGlyphMode RetValue = 1", 0},
        {"DrvEscape",
         [](HMODULE m) {
             Get<PFN_DrvEscape>(m, "DrvEscape")(nullptr, 0x5002, 0, nullptr, 0, nullptr);
         },
         "DrvEscape RetValue = 0", bad},
        {"DrvSendPage", [](HMODULE m) { Get<PFN_DrvSendPage>(m, "DrvSendPage")(nullptr); },
         "DrvSendPage RetValue = 0", bad},
        {"DrvEndDoc", [](HMODULE m) { Get<PFN_DrvEndDoc>(m, "DrvEndDoc")(nullptr, 0); },
         "DrvEndDoc RetValue = 0", bad},
        {"DrvDisableSurface",
         [](HMODULE m) { Get<PFN_DrvDisableSurface>(m, "DrvDisableSurface")(nullptr); },
         "DrvDisableSurface", 0},
        {"DrvDisablePDEV", [](HMODULE m) { Get<PFN_DrvDisablePDEV>(m, "DrvDisablePDEV")(nullptr); },
         "DrvDisablePDEV", bad},
        {"DrvDisableDriver", [](HMODULE m) { Get<PFN_DrvDisableDriver>(m, "DrvDisableDriver")(); },
         "DrvDisableDriver", 0},
    };
    // The 25 functions of the table plus the three that are exported by name only. A new entry
    // needs a row here and a new total.
    ASSERT_EQ(calls.size(), 28u);
    std::string expected;
    for (const TracedCall& c : calls) {
        // Reset before each call, since almost all rows expect the same error and a leftover one
        // would satisfy the check.
        SetLastError(0);
        c.call(module_);
        // Writing the exit line keeps the entry's own error.
        if (c.error) {
            EXPECT_EQ(GetLastError(), c.error) << c.name;
        }
        // For DrvEndDoc this gives "IN <<DrvEndDoc", then "OUT>>DrvEndDoc RetValue = 0", then an
        // empty line that separates it from the next call.
        expected += std::string("IN <<") + c.name + "\nOUT>>" + c.exit + "\n\n";
    }
    // Comparing the whole file also proves that no entry traces twice or writes a line for another
    // entry it may use.
    EXPECT_EQ(ReadDriveFile(kTraceLog), expected);
}

// The order of calls is the test: one with no configuration, one after the file appears, then
// DrvEnablePDEV, and only from there on may lines be written.
TEST_F(VqrenderEntries, TracingOffWritesNothingAndEnablePdevRereadsTheSwitch) {
    const std::string config = std::string(kDriverFolderOnDrive) + "vqdrv.cfg";
    auto disablePdev = Get<PFN_DrvDisablePDEV>(module_, "DrvDisablePDEV");
    auto enablePdev = Get<PFN_DrvEnablePDEV>(module_, "DrvEnablePDEV");
    // Makes the library settle its trace switch while no configuration has been written, so the
    // later file finds it already off.
    disablePdev(nullptr);
    EXPECT_FALSE(DriveFileExists(kTraceLog));
    // Switched on after the library read its configuration: the next DrvEnablePDEV sees it.
    WriteDriveFile(config, "[LOG]\nLog=3\n");
    // The file now says Log=3, yet this call must stay silent: DrvDisablePDEV goes by the switch
    // already read and does not look at the file again.
    disablePdev(nullptr);
    EXPECT_FALSE(DriveFileExists(kTraceLog));
    // With null arguments the enable fails, but the switch is reread all the same, and before the
    // entry line is written, because the expected log starts with this call's own "IN <<" line.
    enablePdev(nullptr, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr);
    disablePdev(nullptr);
    // Two pairs for four calls: the two earlier DrvDisablePDEV calls left no trace and are not
    // added afterwards.
    EXPECT_EQ(ReadDriveFile(kTraceLog),
              "IN <<DrvEnablePDEV\nOUT>>DrvEnablePDEV RetValue = 0x00000000\n\n"
              "IN <<DrvDisablePDEV\nOUT>>DrvDisablePDEV\n\n");
}

}  // namespace
