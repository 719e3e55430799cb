// Favorites carried between printers by their export file, on two printers of the sample model
// ("Office" and "Office 2") with favorite 1 stored as the model defaults: what the file holds,
// the round trip with its margins, and files made by hand that the import refuses whole (leaving
// nothing stored) or takes without the offending setting.
#include "ui/pages/favorites_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/model/model_file.h"
#include "core/services/sys_locks.h"
#include "core/settings/feature_defaults.h"
#include "core/settings/settings_access.h"
#include "core/storage/favourites_store.h"
#include "resource_module_fixture.h"
#include "setting_ids.h"

namespace {

// Runs the export and the import of favorites end to end against two simulated printers that share
// one model data file. The fixture opens both and stores favorite 1 on each; a test then either
// exports from printer A or writes a file by hand, and Import reads that file as printer B. The
// file goes through plat::MapPath to a real path on the host, so the tests can read its text
// directly. After an import the checks look at the returned container and at B's store, since an
// import is expected to do both or neither.
constexpr const WCHAR* kFile = u"C:\\fav\\favorite.ini";
// The same maximum goes into each scope and into the direct Usr_ReadFavorite calls, so the code
// under test and the checks work with one limit.
constexpr int kMax = 23;

// Prepare opens the handle and the model and TearDown closes them; the struct has no destructor of
// its own. Scope() hands out a raw pointer into `current`, so the vector must not be resized while
// a scope is in use.
struct Printer {
    HANDLE handle = nullptr;
    ModelHandle* model = nullptr;
    // Copied from a sized vector because a braced size would be taken as an element instead of a
    // length.
    std::vector<BYTE> current = std::vector<BYTE>(kSettingsContainerSize);
    FavoriteFileScope Scope() { return {handle, model, current.data(), nullptr, kMax}; }
};

// Uses EXPECT and not ASSERT because a gtest ASSERT can only stand in a function returning void; a
// failed mapping marks the test and the function still returns.
std::string HostPath(const WCHAR* path) {
    std::string host;
    DWORD error = 0;
    EXPECT_TRUE(plat::MapPath(path, &host, &error));
    return host;
}

// Gives the file's text as single bytes by keeping the low byte of each UTF-16 unit: FF FE 41 00
// 42 00 becomes "AB". A file that cannot be opened reads as an empty string.
std::string ReadText(const WCHAR* path) {
    std::ifstream in(HostPath(path), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    // Profile files are written in UTF-16 with a byte-order mark; the tests' texts are ASCII.
    const std::string bytes = s.str();
    // The cast matters where plain char is signed: there the byte 0xFF would compare as -1 and the
    // mark would not be recognised. Text without the mark is returned as it is.
    if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != 0xFF) return bytes;
    std::string text;
    // Starts behind the two bytes of the mark; the test on i + 1 leaves out an odd last byte.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
        text += bytes[i];
    return text;
}

// Writes the form ReadText undoes, low byte first: "A" becomes FF FE 41 00. Only ASCII is widened
// correctly this way.
void WriteText(const WCHAR* path, const std::string& text) {
    std::string bytes = "\xFF\xFE";
    for (char c : text) {
        bytes += c;
        bytes += '\0';
    }
    // The temporary stream is closed at the end of this statement, so the whole file is on disk
    // before an import opens it. Earlier content is replaced.
    std::ofstream(HostPath(path), std::ios::binary) << bytes;
}

class FavoritesFileTest : public ResourceModuleTest {
  protected:
    // The order counts: the model files are installed before a printer names one as its data file,
    // and both printers exist before Prepare opens them.
    void SetUp() override {
        ResourceModuleTest::SetUp();
        const std::u16string folder(plat::kDriverFolder);
        DWORD error = 0;
        for (const char* file : {"P5000X1.DDD", "VQBASE.DDD", "P5000X1R.DLL"})
            ASSERT_TRUE(plat::InstallModule(std::string(VQ_SAMPLE_MODEL_DIR) + "/" + file,
                                            folder + plat::FromUtf8(file), &error));
        Sys_InitAllLocks();
        // A stream does not create missing folders, so without this neither WriteText nor an
        // export would have a place for the file.
        std::filesystem::create_directories(std::filesystem::path(HostPath(kFile)).parent_path());
        plat::PrinterSetup setup;
        setup.name = u"Office 2";
        setup.dataFile = u"P5000X1.DDD";
        ASSERT_EQ(plat::AddTestPrinter(setup), 0u);
        Prepare(&a_, u"Office");
        Prepare(&b_, u"Office 2");
    }
    // Tests each pointer because SetUp may have stopped at an ASSERT before it was set. The model
    // is closed before the printer handle it was opened from.
    void TearDown() override {
        for (Printer* p : {&a_, &b_}) {
            if (p->model) Ddd_CloseModel(p->model);
            if (p->handle) ClosePrinter(p->handle);
        }
        ResourceModuleTest::TearDown();
    }
    // Takes the name by value because OpenPrinterW wants a pointer to writable characters.
    void Prepare(Printer* p, std::u16string name) {
        PRINTER_DEFAULTSW rights{nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(OpenPrinterW(name.data(), &p->handle, &rights));
        p->model = Ddd_OpenModel(p->handle);
        ASSERT_NE(p->model, nullptr);
        // The printer's name goes into the defaults, so the containers of A and B differ in that
        // text even though the model is the same.
        ASSERT_EQ(Ddm_FillDefaults(p->model, p->current.data(), nullptr, name.c_str()), 1);
        // Flag 0 stores a preset; the favorites the tests make as the user's own carry 1.
        const DWORD preset = 0;
        ASSERT_EQ(
            Usr_WriteFavorite(p->handle, p->model, 1, p->current.data(), u"Standard", u"", &preset),
            1);
    }
    // Reads the setting first to learn its type and size and writes with the same two, so callers
    // need not know how wide a setting is. The old value in `slot` is not used.
    static void Set(std::vector<BYTE>& c, WORD ddmid, LONG value) {
        WORD type = 0;
        LONG size = 0;
        ULONGLONG slot = 0;
        ASSERT_EQ(Ddm_GetValue(ddmid, c.data(), nullptr, &type, &size, &slot), kDdmOk) << ddmid;
        ASSERT_EQ(Ddm_SetValue(ddmid, c.data(), nullptr, type, size, &value), kDdmOk) << ddmid;
    }
    static LONG Get(std::vector<BYTE>& c, WORD ddmid) {
        LONG value = -1;
        EXPECT_EQ(Ddm_GetInt(ddmid, c.data(), nullptr, &value), 1) << ddmid;
        return value;
    }
    static std::u16string Text(std::vector<BYTE>& c, WORD ddmid) {
        const WCHAR* t = Ddm_GetTypedText(c.data(), nullptr, ddmid);
        return t ? t : u"";
    }
    // The file names its sections by DMAID while the code works with DDMIDs; this gives the
    // section number as text. The type is written ::Dmaid because this method hides it inside the
    // class.
    static std::string Dmaid(WORD ddmid) {
        ::Dmaid dmaid{};
        EXPECT_TRUE(Ddm_DdmidToDmaid(Ddmid{ddmid}, &dmaid));
        return std::to_string(static_cast<int>(dmaid));
    }
    // A favorite of printer A: duplex long edge, grayscale, a job name, custom margins on, with
    // margins stored for A4.
    std::vector<BYTE> StoreChangedFavorite(int number) {
        // Changes a copy: a_.current has to stay at the model defaults, as the tests use it for
        // the favorite that has nothing to export.
        std::vector<BYTE> f = a_.current;
        Set(f, setting::kDuplex, 2);
        Set(f, setting::kColorMode, 1);
        EXPECT_EQ(Ddm_SetValueOfType(f.data(), nullptr, setting::kJobName, kDdmText, u"Q3 report"),
                  0);
        // Without this setting the export leaves out the margins, even when they are stored.
        Set(f, setting::kCustomMargins, 1);
        const DWORD own = 1;
        EXPECT_EQ(Usr_WriteFavorite(a_.handle, a_.model, number, f.data(), u"Quarterly", u"", &own),
                  1);
        const std::int32_t margins[4] = {50, 60, 70, 80};  // left, top, right, bottom
        EXPECT_EQ(Usr_WriteFavoriteMargin(a_.handle, a_.model, number, 1, u"9", margins), 1);
        // The count is stored apart from the margins themselves, and the round trip checks that it
        // arrives as well.
        EXPECT_EQ(Usr_WriteFavoriteMarginCount(a_.handle, a_.model, number, 1), 1);
        return f;
    }
    // A hand-made file of B's model: the header, the given name and an empty comment, then `rest`.
    std::string HandMade(const std::string& rest, const std::string& name = "Mine") {
        // Model name and versions come from B's own container, so the header matches and a refusal
        // can only come from the name or from `rest`.
        std::string model;
        for (WCHAR c : Text(b_.current, setting::kModelName))
            model += static_cast<char>(c);
        return "[Header]\r\nModel Name=" + model +
               "\r\nDRVVersion=" + std::to_string(Get(b_.current, setting::kLayoutId)) +
               "\r\nDDMVersion=" + std::to_string(Get(b_.current, setting::kPrivateVersion)) +
               "\r\nSel Name=" + name + "\r\n[Sel Comment]\r\nSize=1\r\nString1=\r\nNum=1\r\n" +
               rest;
    }
    // Imports kFile as printer B and returns 1 when it was taken, 0 when refused. The container is
    // cleared first so that nothing of an earlier call remains; the name buffer holds 32
    // characters and the closing null.
    int Import(std::vector<BYTE>* out, WORD* number, WCHAR* name = nullptr) {
        out->assign(kSettingsContainerSize, 0);
        WCHAR n[33] = {}, comment[256] = {};
        const WORD listed[] = {1};
        const int r = Fav_ReadImportFile(b_.Scope(), listed, 1, kFile, out->data(), name ? name : n,
                                         comment, number);
        return r;
    }

    // The DDMIDs whose values differ, for a failure's message.
    static std::string Differences(std::vector<BYTE>& x, std::vector<BYTE>& y) {
        // Leaves out settings that either container cannot give, and texts and fonts. An empty
        // result therefore does not prove the containers equal; Ddm_CompareContainers decides
        // that.
        std::string out;
        for (int row = 0; row < 12; ++row) {
            for (int n = 0; n < Ddm_GetRangeEntryCount(row); ++n) {
                const WORD id = Ddm_GetRangeEntryId(row, n);
                WORD tx = 0, ty = 0;
                LONG sx = 0, sy = 0;
                ULONGLONG vx = 0, vy = 0;
                if (Ddm_GetValue(id, x.data(), nullptr, &tx, &sx, &vx) != kDdmOk ||
                    Ddm_GetValue(id, y.data(), nullptr, &ty, &sy, &vy) != kDdmOk ||
                    tx == kDdmText || tx == kDdmFont)
                    continue;
                if (vx != vy) out += std::to_string(id) + " ";
            }
        }
        return out;
    }

    Printer a_, b_;
};

TEST_F(FavoritesFileTest, ExportThenImportOnAnotherPrinterGivesTheSameSettingsAndMargins) {
    std::vector<BYTE> favorite = StoreChangedFavorite(5);
    ASSERT_EQ(Fav_WriteExportFile(a_.Scope(), favorite.data(), 5, u"Quarterly",
                                  u"line one\r\nline two\r\n", kFile),
              1);
    const std::string file = ReadText(kFile);
    // Size counts the characters and a closing null: two lines of 8 with two line ends make 20, so
    // 21. The last line end opens a third, empty string, hence Num=3. The margins change order,
    // from left, top, right, bottom in the call to L, R, T, B in the file.
    for (const std::string& line :
         {std::string("[Header]"), std::string("FavoriteFileVersion=100"),
          std::string("Sel Name=Quarterly"), std::string("[Sel Comment]\r\nSize=21\r\n"),
          std::string("String1=line one\r\nString2=line two\r\nString3=\r\nNum=3"),
          "[" + Dmaid(setting::kDuplex) + "]\r\nData=2", "[" + Dmaid(setting::kColorMode) + "]",
          std::string("[Paper Margin]\r\n9=L50,R70,T60,B80")})
        EXPECT_NE(file.find(line), std::string::npos) << line << "\n" << file;
    // The two positions agree when the first section of this number goes straight on with Data=1.
    EXPECT_EQ(file.find("[" + Dmaid(setting::kCustomMargins) + "]\r\nData=1"),
              file.find("[" + Dmaid(setting::kCustomMargins) + "]"));
    // The order is part of the format: the import ignores setting sections that follow the
    // margins.
    EXPECT_LT(file.find("[Sel Comment]"), file.find("[" + Dmaid(setting::kDuplex) + "]"));
    EXPECT_LT(file.find("[" + Dmaid(setting::kDuplex) + "]"), file.find("[Paper Margin]"));
    // Nothing of the skip list, and the temporary file is gone.
    EXPECT_EQ(file.find("[" + Dmaid(1) + "]"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(HostPath(kFile) + ".tmp"));

    std::vector<BYTE> imported;
    WORD number = 0;
    WCHAR name[33] = {};
    ASSERT_EQ(Import(&imported, &number, name), 1);
    EXPECT_EQ(number, 2);
    EXPECT_EQ(std::u16string(name), u"Quarterly");
    std::vector<BYTE> expected = favorite;
    // Setting 1 holds the printer's name and is not exported, so the imported favorite carries B's
    // name where the original has A's. Note that this call answers 0 on success, while the Usr_
    // and Fav_ calls here answer 1.
    EXPECT_EQ(Ddm_SetValueOfType(expected.data(), nullptr, 1, kDdmText, u"Office 2"), 0);
    EXPECT_EQ(Ddm_CompareContainers(expected.data(), imported.data(), nullptr), 1)
        << Differences(expected, imported);

    // As stored on B: settings, name, comment, flag and the margins of A4.
    std::vector<BYTE> stored(kSettingsContainerSize);
    WCHAR storedName[kFavoriteNameChars + 1] = {}, comment[kFavoriteCommentChars + 1] = {};
    DWORD flag = 0;
    // Reads the favorite back from B's store under number 2, which shows that the import stored it
    // and did not only fill the caller's buffers.
    ASSERT_EQ(Usr_ReadFavorite(b_.handle, b_.model, b_.current.data(), nullptr, 2, stored.data(),
                               storedName, comment, &flag, kMax),
              1);
    EXPECT_EQ(Ddm_CompareContainers(expected.data(), stored.data(), nullptr), 1);
    EXPECT_EQ(std::u16string(comment), u"line one\r\nline two\r\n");
    EXPECT_EQ(flag, 1u);
    HKEY key = nullptr;
    ASSERT_EQ(Usr_OpenFavoriteMarginKey(b_.handle, b_.model, &key, 2), 1);
    std::int32_t margins[4] = {};
    EXPECT_EQ(Usr_QueryMarginValue(b_.handle, key, u"9", 1, margins), 1);
    RegCloseKey(key);
    EXPECT_EQ(std::vector<std::int32_t>(margins, margins + 4),
              (std::vector<std::int32_t>{50, 60, 70, 80}));
    EXPECT_EQ(Usr_ReadFavoriteMarginCount(b_.handle, b_.model, 2), 1u);
}

TEST_F(FavoritesFileTest, ExportWritesOnlyWhatDiffersFromTheReference) {
    struct Case {
        const char* what;
        bool custom;
        const char16_t* comment;
        std::vector<std::string> present, absent;
    };
    std::vector<BYTE> changed = StoreChangedFavorite(5);
    const std::string duplex = "[" + Dmaid(setting::kDuplex) + "]";
    const Case cases[] = {
        {"the reference itself",
         false,
         u"",
         {"[Header]", "Size=1\r\nString1=\r\nNum=1"},
         {duplex, "[Paper Margin]"}},
        {"margins off although stored",
         false,
         u"one line",
         {duplex, "Size=9\r\nString1=one line\r\nNum=1"},
         {"[Paper Margin]"}},
        {"margins on", true, u"", {duplex, "[Paper Margin]"}, {}},
    };
    for (const Case& c : cases) {
        // Compared as strings, since comparing the two char pointers would compare addresses.
        std::vector<BYTE> f = std::string(c.what) == "the reference itself" ? a_.current : changed;
        if (!c.custom) Set(f, setting::kCustomMargins, 0);
        // Number 5 is used in every case, so stored margins exist each time and the custom margins
        // setting alone decides whether they are written.
        ASSERT_EQ(Fav_WriteExportFile(a_.Scope(), f.data(), 5, u"N", c.comment, kFile), 1)
            << c.what;
        const std::string file = ReadText(kFile);
        for (const std::string& s : c.present)
            EXPECT_NE(file.find(s), std::string::npos) << c.what << ": " << s << "\n" << file;
        for (const std::string& s : c.absent)
            EXPECT_EQ(file.find(s), std::string::npos) << c.what << ": " << s << "\n" << file;
    }
}

TEST_F(FavoritesFileTest, AFailedExportKeepsTheOldFile) {
    // The old content must survive a refused text, and the temporary file beside it must not be
    // left behind.
    WriteText(kFile, "old");
    // A text with a lone line feed cannot be written as lines.
    EXPECT_EQ(Fav_WriteExportFile(a_.Scope(), a_.current.data(), 1, u"N", u"a\nb", kFile), 0);
    EXPECT_EQ(ReadText(kFile), "old");
    EXPECT_FALSE(std::filesystem::exists(HostPath(kFile) + ".tmp"));
}

TEST_F(FavoritesFileTest, ImportRefusesFilesItDidNotWriteAndStoresNothing) {
    const std::string duplex = Dmaid(setting::kDuplex);
    struct Case {
        const char* what;
        std::string file;
    };
    std::string model;
    for (WCHAR c : Text(b_.current, setting::kModelName))
        model += static_cast<char>(c);
    std::string lower = model;
    // The cast keeps std::tolower within its allowed range, as a negative char would be undefined
    // behaviour.
    for (char& ch : lower)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    std::string wrongCase = HandMade("");
    // The first match is the Model Name line, because nothing before it in the header holds the
    // name.
    wrongCase.replace(wrongCase.find(model), model.size(), lower);
    // Each file breaks one rule and is otherwise well formed, so it is refused for the reason it
    // names. The path C:\x.i, for example, has 6 characters and the right Size=7, and 40 letters
    // have Size=41. Only the case about Size gives a false one: 3 for six letters. In the case
    // without a comment, 13 is the length of "[Sel Comment]".
    const Case cases[] = {
        {"model name differing in case", wrongCase},
        {"Data 12a", HandMade("[" + duplex + "]\r\nData=12a\r\n")},
        {"Data of eleven digits", HandMade("[" + duplex + "]\r\nData=12345678901\r\n")},
        {"Data missing", HandMade("[" + duplex + "]\r\nValue=2\r\n")},
        {"no number as section", HandMade("[Extra]\r\nData=2\r\n")},
        {"the chosen position (skip list)", HandMade("[" + Dmaid(442) + "]\r\nData=1\r\n")},
        {"a job code", HandMade("[" + Dmaid(436) + "]\r\nSize=5\r\nString1=1234\r\nNum=1\r\n")},
        {"a font", HandMade("[" + Dmaid(0x130) + "]\r\nData=1\r\n")},
        {"a path", HandMade("[" + Dmaid(setting::kColorProfileName) +
                            "]\r\nSize=7\r\nString1=C:\\x.i\r\nNum=1\r\n")},
        {"a text longer than its setting",
         HandMade("[" + Dmaid(setting::kJobName) +
                  "]\r\nSize=41\r\nString1=" + std::string(40, 'j') + "\r\nNum=1\r\n")},
        {"a line longer than Size says",
         HandMade("[" + Dmaid(setting::kJobName) + "]\r\nSize=3\r\nString1=abcdef\r\nNum=1\r\n")},
        {"a value too wide for its type", HandMade("[" + duplex + "]\r\nData=70000\r\n")},
        {"a name of 33 characters", HandMade("", std::string(33, 'n'))},
        {"an empty name", HandMade("", "")},
        {"no comment", HandMade("").replace(HandMade("").find("[Sel Comment]"), 13, "[Comment]")},
        {"margin key no paper", HandMade("[Paper Margin]\r\n77=L1,R1,T1,B1\r\n")},
        {"margin without B", HandMade("[Paper Margin]\r\n9=L1,R1,T1\r\n")},
        {"negative margin", HandMade("[Paper Margin]\r\n9=L-1,R1,T1,B1\r\n")},
    };
    for (const Case& c : cases) {
        WriteText(kFile, c.file);
        std::vector<BYTE> imported;
        WORD number = 0;
        EXPECT_EQ(Import(&imported, &number), 0) << c.what;
        WCHAR stored[kFavoriteNameChars + 1] = {};
        // With favorite 1 taken, 2 is the number a wrongly accepted file would get, so that is
        // where leftovers are looked for.
        EXPECT_EQ(Usr_ReadFavorite(b_.handle, b_.model, nullptr, nullptr, 2, nullptr, stored,
                                   nullptr, nullptr, kMax),
                  0)
            << c.what << ": nothing stored";
        EXPECT_EQ(Usr_ReadFavoriteMarginCount(b_.handle, b_.model, 2), 0u) << c.what;
    }
    // The same frame with a good setting is taken, so the refusals above are the cases'.
    WriteText(kFile, HandMade("[" + duplex + "]\r\nData=2\r\n[Paper Margin]\r\n9=L1,R2,T3,B4\r\n"));
    std::vector<BYTE> imported;
    WORD number = 0;
    EXPECT_EQ(Import(&imported, &number), 1);
    EXPECT_EQ(Get(imported, setting::kDuplex), 2);
}

TEST_F(FavoritesFileTest, ImportLeavesOutWhatTheModelDoesNotOfferAndSectionsAfterTheMargins) {
    const std::string duplex = Dmaid(setting::kDuplex);
    // Two things are tried at once: a colour mode value the model does not offer, and a valid
    // duplex section placed after the margins. Both are passed over without refusing the file, so
    // both settings must equal B's own.
    WriteText(kFile, HandMade("[" + Dmaid(setting::kColorMode) +
                              "]\r\nData=7\r\n[Paper Margin]\r\n9=L1,R2,T3,B4\r\n[" + duplex +
                              "]\r\nData=2\r\n"));
    std::vector<BYTE> imported;
    WORD number = 0;
    ASSERT_EQ(Import(&imported, &number), 1);
    EXPECT_EQ(Get(imported, setting::kColorMode), Get(b_.current, setting::kColorMode));
    EXPECT_EQ(Get(imported, setting::kDuplex), Get(b_.current, setting::kDuplex));
    // The versions stored are the driver's own.
    EXPECT_EQ(Get(imported, setting::kLayoutId), Get(b_.current, setting::kLayoutId));
}

TEST_F(FavoritesFileTest, ImportTakesANumberNoStoredFavoriteHolds) {
    // Favorite 2 is stored but in no list and no index (deleted in the manager, say).
    const DWORD own = 1;
    // Written straight to the store, so only the store knows it: Import lists just favorite 1.
    // Going by the list alone would give number 2 and overwrite "Kept".
    ASSERT_EQ(Usr_WriteFavorite(b_.handle, b_.model, 2, b_.current.data(), u"Kept", u"", &own), 1);
    WriteText(kFile, HandMade(""));
    std::vector<BYTE> imported;
    WORD number = 0;
    ASSERT_EQ(Import(&imported, &number), 1);
    EXPECT_EQ(number, 3);
    WCHAR name[kFavoriteNameChars + 1] = {};
    ASSERT_EQ(Usr_ReadFavorite(b_.handle, b_.model, nullptr, nullptr, 2, nullptr, name, nullptr,
                               nullptr, kMax),
              1);
    EXPECT_EQ(std::u16string(name), u"Kept");
}

TEST(FavoritesFileNumbers, MarginPartsAndNumbersParseStrictly) {
    struct Case {
        const char16_t* text;
        WCHAR letter;
        int ok;
        std::int32_t value;
    };
    // The last part has no comma behind it and ends with the text. Eleven digits are refused, but
    // 4294967295 has ten and fills all 32 bits, which read as a signed number give -1. A minus
    // sign is accepted here although the import refuses a file with L-1, so that check is not the
    // parser's.
    const Case cases[] = {
        {u"L46,R46,T46,B46", u'L', 1, 46},
        {u"L46,R46,T46,B46", u'B', 1, 46},
        {u"L1,R-2,T3,B4", u'R', 1, -2},
        {u"L1,R2,T3", u'B', 0, 0},
        {u"L1,R,T3,B4", u'R', 0, 0},
        {u"L1,R2x,T3,B4", u'R', 0, 0},
        {u"L1,R12345678901,T3,B4", u'R', 0, 0},
        {u"L4294967295", u'L', 1, -1},
    };
    for (const Case& c : cases) {
        std::int32_t value = 0;
        EXPECT_EQ(Fav_ParseMarginPart(c.text, c.letter, u',', &value), c.ok)
            << static_cast<char>(c.letter);
        // The value is compared only after a success; the test requires nothing of it when parsing
        // fails.
        if (c.ok) {
            EXPECT_EQ(value, c.value);
        }
    }
}

}  // namespace
