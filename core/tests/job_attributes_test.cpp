// The job attributes at the header's anchor as the printer reads them, with the stand-in
// extension library loaded by the real path: the model's name in the driver folder. The codes
// each entry receives show in the stand-in's answers and log.
#include <gtest/gtest.h>

#include <string>

#include "build_paths.h"
#include "core/jobheader/header_extension.h"
#include "core/jobheader/job_attributes.h"
#include "core/model/model_defaults.h"
#include "job_header_ext_fixture.h"

using namespace pjlt;

class JobAttributesTest : public HeaderExtensionTest {
  protected:
    void SetUp() override {
        HeaderExtensionTest::SetUp();
        SetInt(setting::kUserKnown, kDdmFlag32, 1);
        SetInt(setting::kOwnerKind, kDdmUint16, 0);
        SetInt(setting::kNupCount, kDdmUint16, 1);
        SetInt(setting::kPageLayout, kDdmUint16, 0);
        SetInt(setting::kInputTray, kDdmUint16, 1);  // output code 1
    }
};

// Every library item in its order, wrapped and bare; each entry gets the buffer size it is
// owed, and the owner codes are fixed once the model has the N-up or host-address attribute.
TEST_F(JobAttributesTest, SequenceWrappedAndBare) {
    InstallExtension();
    SetInt(setting::kNupCount, kDdmUint16, 4);
    const DWORD all = Cap(2) | Cap(3) | Cap(21);
    EXPECT_EQ(AnchorLines(AnchorModel(all | Cap(18))),
              "@PJL SET JOBATTR=\"@NUPL=2\"\n"
              "@PJL SET JOBATTR=\"@HOST=192.0.2.10\"\n"
              "@PJL SET JOBATTR=\"@JOBO=5:0:0\"\n"
              "@PJL SET JOBATTR=\"@HSTN=VQHOST\"\n");
    EXPECT_EQ(Log(), "Nup(2,18);HostAddress(28);OwnerFromUserHost(5:0:0);HostName(32,47);");
    EXPECT_EQ(AnchorLines(AnchorModel(Cap(2) | Cap(3))),
              "@NUPL=2\n@HOST=192.0.2.10\n@JOBO=1:0:0\n");
    // Without any attribute bit the owner codes come from the job.
    SetInt(setting::kNupCount, kDdmUint16, 1);
    EXPECT_EQ(AnchorLines(AnchorModel(0)), "@JOBO=3:1:1\n");
}

// The user's identity stays out of host items and the owner item as the job says.
TEST_F(JobAttributesTest, HiddenUserAndUnknownOwner) {
    InstallExtension();
    const DWORD caps = Cap(3) | Cap(21);
    SetInt(setting::kEmfSpooling, kDdmFlag32, 1);
    SetInt(setting::kUserKnown, kDdmFlag32, 0);
    EXPECT_EQ(AnchorLines(AnchorModel(caps)), "");
    EXPECT_EQ(Log(), "");
    SetInt(setting::kUserKnown, kDdmFlag32, 1);
    EXPECT_EQ(AnchorLines(AnchorModel(caps)), "@HOST=192.0.2.10\n@JOBO=5:0:0\n@HSTN=VQHOST\n");
}

TEST_F(JobAttributesTest, NupLayoutCodes) {
    InstallExtension();
    struct Case {
        LONG layout, kind, pages, jobType;
        DWORD caps1;
        const char* line;  // empty: no N-up line at all
    } cases[] = {
        {2, 0, 1, 0, 0, "@NUPL=1\n"},             // booklet
        {2, 0, 4, 3, Cap(42 - 32), "@NUPL=2\n"},  // booklet suppressed: pages per sheet
        {1, 771, 4, 0, 0, "@NUPL=10\n"},          // the N-up kind of setting 296
        {1, 1028, 1, 0, 0, "@NUPL=11\n"},
        {1, 5, 8, 0, 0, "@NUPL=4\n"},      // a kind outside the table
        {0, 258, 32, 0, 0, "@NUPL=12\n"},  // setting 296 counts under layout 1 only
        {0, 0, 3, 0, 0, ""},               // three pages: no code, no empty line
    };
    SetInt(setting::kUserKnown, kDdmFlag32, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.layout) + " " + std::to_string(c.kind) + " " +
                     std::to_string(c.pages));
        SetInt(setting::kPageLayout, kDdmUint16, c.layout);
        SetInt(setting::kLayoutGrid, kDdmUint16, c.kind);
        SetInt(setting::kNupCount, kDdmUint16, c.pages);
        SetInt(setting::kJobType, kDdmUint16, c.jobType);
        EXPECT_EQ(AnchorLines(AnchorModel(Cap(2), c.caps1)), c.line);
    }
}

// The owner item by the owner kind, the alternate owner settings and the owner text that a
// model with bit 25 takes from the settings.
TEST_F(JobAttributesTest, OwnerKindsAndTexts) {
    InstallExtension();
    SetText(setting::kOwnerUser, u"bob");
    SetText(setting::kOwnerInput, u"carol");
    SetText(setting::kOwnerText, u"dave");
    struct Case {
        DWORD caps;
        LONG alternate, kind, kindAlternate, asked, unknown;
        const char* line;
    } cases[] = {
        {0, 0, 0, 9, 0, 0, "@JOBO=3:1:1\n"},
        {0, 0, 3, 9, 0, 0, "@JOBO=4:1:1\n"},
        {0, 0, 1, 9, 0, 0, "@JOBO=3:1:1:bob\n"},
        {0, 0, 4, 9, 0, 0, "@JOBO=4:1:1:bob\n"},
        {0, 0, 6, 9, 0, 0, "@JOBO=4:1:1:bob\n"},
        {0, 1, 9, 7, 0, 0, "@JOBO=3:1:1:carol\n"},  // kind 7 of the alternate settings
        {0, 0, 2, 9, 0, 0, ""},
        {0, 0, 9, 0, 0, 0, ""},
        {Cap(25), 0, 0, 9, 1, 0, "@JOBO=3:1:1:dave\n"},
        {Cap(25), 0, 0, 9, 1, 1, "@JOBO=3:1:1:UnknownUser\n"},
        {Cap(25), 1, 0, 0, 1, 1, "@JOBO=3:1:1\n"},  // asked only under the default settings
        {Cap(25) | Cap(2), 0, 2, 9, 1, 0, "@JOBO=1:0:0:dave\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " alternate " + std::to_string(c.alternate));
        SetInt(setting::kAccountMode, kDdmByte, c.alternate);
        SetInt(setting::kOwnerKind, kDdmUint16, c.kind);
        SetInt(setting::kOwnerKindAlternate, kDdmUint16, c.kindAlternate);
        SetInt(setting::kOwnerAskDefault, kDdmByte, c.asked);
        SetInt(setting::kOwnerAskAlternate, kDdmByte, 0);
        SetInt(setting::kOwnerUnknown, kDdmByte, c.unknown);
        SetInt(setting::kNupCount, kDdmUint16, 1);
        std::string expected = c.line;
        if (c.caps & Cap(2)) expected = "@NUPL=0\n" + expected;
        EXPECT_EQ(AnchorLines(AnchorModel(c.caps)), expected);
    }
}

// The owner entry's layout: pages per sheet, with one page per sheet telling N-up kinds (100)
// and booklets (2) apart.
TEST_F(JobAttributesTest, OwnerLayout) {
    InstallExtension();
    struct Case {
        LONG pages, layout, jobType;
        DWORD caps1;
        const char* line;
    } cases[] = {
        {4, 0, 0, 0, "@JOBO=3:4:1\n"},
        {1, 1, 0, 0, "@JOBO=3:100:1\n"},
        {1, 2, 0, 0, "@JOBO=3:2:1\n"},
        {1, 2, 3, Cap(42 - 32), "@JOBO=3:1:1\n"},
    };
    for (const Case& c : cases) {
        SetInt(setting::kNupCount, kDdmUint16, c.pages);
        SetInt(setting::kPageLayout, kDdmUint16, c.layout);
        SetInt(setting::kJobType, kDdmUint16, c.jobType);
        EXPECT_EQ(AnchorLines(AnchorModel(0, c.caps1)), c.line) << c.pages << " " << c.layout;
    }
}

TEST_F(JobAttributesTest, OutputCodes) {
    struct Case {
        DWORD caps;
        LONG tray, source, binKind;  // settings 265, 13, 388
        WORD code;
    } cases[] = {
        {0, 7, 1, 0, 0},       {0, 1, 1, 0, 1},    {0, 3, 1, 0, 2},
        {0, 265, 1, 0, 3},     {0, 266, 1, 0, 4},  {0, 267, 1, 0, 5},
        {0, 2, 1, 0, 6},       {0, 257, 1, 0, 7},  {0, 99, 1, 0, 11},
        {0, 258, 3, 0, 2},  // 265 of 258 defers to setting 13
        {0, 4, 1, 3, 9},       {0, 260, 1, 1, 10}, {0, 4, 1, 8, 10},
        {0, 4, 1, 5, 8},        // a bin kind outside the table
        {Cap(4), 3, 15, 0, 2},  // with bit 4 setting 13 of 15 defers to 265
        {Cap(4), 3, 7, 0, 0},
    };
    for (const Case& c : cases) {
        HeaderModel model = AnchorModel(c.caps);
        const modelgen::Bytes built = model.Build();
        ModelPtr opened = OpenInMemory(built);
        ASSERT_TRUE(opened);
        SetInt(setting::kInputTray, kDdmUint16, c.tray);
        SetInt(setting::kDefaultSource, kDdmInt16, c.source);
        SetInt(setting::kMediaOfTray, kDdmUint16, c.binKind);
        PjlWriterState state{&job_, opened->model, nullptr, nullptr, 0, {}, nullptr};
        Ddd_GetCapabilityBits(opened->model, state.capabilities);
        WORD code = 0xFFFF;
        EXPECT_EQ(Pjl_GetOutputCode(&state, &code), 1);
        EXPECT_EQ(code, c.code) << c.tray << " " << c.source << " " << c.binKind;
    }
}

// The library answers are outside input: a failed or missing entry fails the items that need
// it, except the host address, and a text that overran its buffer or would break the PJL line
// is left out.
TEST_F(JobAttributesTest, LibraryFailuresAndUnsafeAnswers) {
    SetInt(setting::kUserKnown, kDdmFlag32, 0);
    // No library in the driver folder.
    EXPECT_EQ(Header(AnchorModel(Cap(2))), "error -510");
    EXPECT_EQ(AnchorLines(AnchorModel(Cap(3))), "");
    // A library without the two host entries, under a name of its own: a process keeps a
    // library it once loaded by its path.
    InstallExtension(VQ_DHEXT_STAND_IN_PARTIAL, "DHEXTP.DLL");
    HeaderModel partial = AnchorModel(Cap(3));
    partial.extension = "DHEXTP.DLL";
    EXPECT_EQ(AnchorLines(partial), "");
    partial.caps = Cap(21);
    EXPECT_EQ(Header(partial), "error -510");
    EXPECT_EQ(Log(), "");
    InstallExtension();
    struct Case {
        const char* entry;
        int behaviour;
        DWORD caps;
        std::string lines;
    } cases[] = {
        {kDhNupEntry, 1, Cap(2), "error -510"},       {kDhHostAddressEntry, 1, Cap(3), ""},
        {kDhHostNameEntry, 1, Cap(21), "error -510"}, {kDhNupEntry, 2, Cap(2), ""},
        {kDhNupEntry, 3, Cap(2) | Cap(18), ""},       {kDhHostNameEntry, 3, Cap(21), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.entry) + " " + std::to_string(c.behaviour));
        Call<void (*)()>("DhStandIn_Reset")();
        Behave(c.entry, c.behaviour);
        EXPECT_EQ(AnchorLines(AnchorModel(c.caps)), c.lines);
    }
}

// The model names the library by a bare file name of the driver folder; anything else is
// refused before a load is tried.
TEST_F(JobAttributesTest, LibraryNameMustBeBare) {
    InstallExtension();
    InstallExtension(VQ_DHEXT_STAND_IN, "sub\\DHEXT.DLL");
    for (const char* name : {"sub\\DHEXT.DLL", "..\\3\\DHEXT.DLL", "C:DHEXT.DLL",
                             "C:\\Windows\\System32\\spool\\drivers\\x64\\3\\DHEXT.DLL", ""}) {
        HeaderModel model = AnchorModel(Cap(2));
        model.extension = name;
        EXPECT_EQ(Header(model), "error -510") << name;
    }
    EXPECT_EQ(AnchorLines(AnchorModel(Cap(2))), "@NUPL=0\n@JOBO=1:0:0\n");
}

// One load serves every entry of a header, a failed load is tried again at the next entry, and
// the library is freed when the header ends.
TEST_F(JobAttributesTest, LoadedOncePerHeader) {
    const modelgen::Bytes bytes = AnchorModel(Cap(2)).Build();
    ModelPtr model = OpenInMemory(bytes);
    ASSERT_TRUE(model);
    PjlWriterState state{&job_, model->model, nullptr, nullptr, 0, {}, nullptr};
    FARPROC entry = nullptr;
    EXPECT_EQ(Pjl_BindHelperEntry(&state, kDhNupEntry, &entry), 0);
    EXPECT_EQ(state.helper, nullptr);
    InstallExtension();
    EXPECT_EQ(Pjl_BindHelperEntry(&state, kDhNupEntry, &entry), 1);
    const HMODULE loaded = state.helper;
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(Pjl_BindHelperEntry(&state, kDhOwnerFromUserHostEntry, &entry), 1);
    EXPECT_EQ(state.helper, loaded);
    EXPECT_EQ(Pjl_BindHelperEntry(&state, "DHGetVJCLStringOfNothing", &entry), 0);
    EXPECT_EQ(state.helper, loaded);
    Pjl_ReleaseHelperLibrary(&state);
    EXPECT_EQ(state.helper, nullptr);
    // Without the test's own reference the header's free unloads the library.
    FreeLibrary(standIn_);
    standIn_ = nullptr;
    EXPECT_EQ(AnchorLines(AnchorModel(Cap(2))), "@NUPL=0\n@JOBO=1:0:0\n");
    EXPECT_EQ(GetModuleHandleW(Driver(u"DHEXT.DLL").c_str()), nullptr);
}
