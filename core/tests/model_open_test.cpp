// Opening a printer's model through the spooler: driver information, the data file and its
// base file in the driver folder, texts from the model's resource library loaded as data, and
// what happens when the library is missing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include <windows.h>

#include "child_process.h"
#include "core/model/file_memory.h"
#include "core/model/model_data.h"
#include "core/model/model_file.h"
#include "core/model/model_format.h"
#include "core/model/model_records.h"
#include "core/services/folder_epoch.h"
#include "core/services/sys_locks.h"
#include "modelgen/model_writer.h"
#include "plat/library.h"
#include "plat/machine.h"
#include "plat/spooler.h"
#include "printer_fixture.h"

namespace {

// The sample printer, its model opened through the spooler as the driver opens it.
using ModelOpen = SamplePrinterTest;

std::u16string Take(WCHAR* text) {
    std::u16string s = text ? text : u"";
    Ddd_FreeBlock(text);
    return s;
}

// The name of the model opened at `path`, "(none)" where it does not open.
std::u16string ModelNameAt(const std::u16string& path) {
    ModelHandle* h = Ddd_OpenModelAtPath(path.c_str());
    if (!h) return u"(none)";
    int error = 0;
    std::u16string name = Take(Ddd_GetModelName(h, &error));
    Ddd_CloseModel(h);
    return name;
}

TEST_F(ModelOpen, OpensThroughTheSpoolerWithResourceTexts) {
    ModelHandle* h = Ddd_OpenModel(printer_);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->base->loaded, 1);
    int error = 0;
    EXPECT_EQ(Take(Ddd_GetModelName(h, &error)), u"P 5000/X-1");
    EXPECT_EQ(Take(Ddd_GetDefaultValueName(h, 0x0109, &error)), u"Auto Select");
    ModelRecord* info = nullptr;
    const WCHAR* name = nullptr;
    WORD count = 0;
    ASSERT_EQ(Ddd_GetFeatureInfo(h, 0x000e, nullptr, &count, &name, &info, &error), 1);
    EXPECT_EQ(std::u16string(name), u"Resolution");
    EXPECT_EQ(count, 2);
    EXPECT_FALSE(info->textMissing);
    Ddd_FreeFeatureInfo(info);
    EXPECT_EQ(Ddd_ResourceStringsAvailable(h->model), 1);
    EXPECT_EQ(Ddd_CloseModel(h), 1);
}

TEST_F(ModelOpen, MissingResourceLibraryGivesEmptyTextsNotReferenceBytes) {
    std::string host;
    DWORD error = 0;
    ASSERT_TRUE(
        plat::MapPath(std::u16string(plat::kDriverFolder) + u"P5000X1R.DLL", &host, &error));
    Sys_SetModuleHandle(nullptr);
    FreeLibrary(module_);
    module_ = nullptr;
    // Keep the driver folder known through another module there.
    ASSERT_TRUE(plat::InstallModule(Sample("P5000X1R.DLL"),
                                    std::u16string(plat::kDriverFolder) + u"stand-in.dll", &error));
    module_ = LoadLibraryExW((std::u16string(plat::kDriverFolder) + u"stand-in.dll").c_str(),
                             nullptr, LOAD_LIBRARY_AS_DATAFILE);
    Sys_SetModuleHandle(module_);
    std::filesystem::remove(host);

    ModelHandle* h = Ddd_OpenModel(printer_);
    ASSERT_NE(h, nullptr);
    int err = 0;
    ModelRecord* info = nullptr;
    const WCHAR* name = nullptr;
    ASSERT_EQ(Ddd_GetFeatureInfo(h, 8, nullptr, nullptr, &name, &info, &err), 1);
    EXPECT_EQ(std::u16string(name), u"");
    EXPECT_TRUE(info->textMissing);
    Ddd_FreeFeatureInfo(info);
    EXPECT_EQ(Ddd_ResourceStringsAvailable(h->model), 0);
    Ddd_CloseModel(h);
}

TEST_F(ModelOpen, DataFileExtensionIgnoresCase) {
    const std::u16string folder(plat::kDriverFolder);
    ModelHandle* h = Ddd_OpenModelAtPath((folder + u"p5000x1.ddd").c_str());
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->base->loaded, 1);
    EXPECT_EQ(Ddd_CloseModel(h), 1);
}

// A model or base file above the size limit is refused before it is read, whatever it holds;
// at the limit it opens.
TEST_F(ModelOpen, FilesAboveTheSizeLimitAreRefused) {
    for (const char* name : {"P5000X1.DDD", "VQBASE.DDD"}) {
        std::string host;
        DWORD error = 0;
        ASSERT_TRUE(plat::MapPath(std::u16string(plat::kDriverFolder) + plat::FromUtf8(name), &host,
                                  &error));
        const auto length = std::filesystem::file_size(host);
        std::filesystem::resize_file(host, ddd::kMaxFileBytes);
        ModelHandle* h = Ddd_OpenModel(printer_);
        EXPECT_NE(h, nullptr) << name;
        Ddd_CloseModel(h);
        std::filesystem::resize_file(host, ddd::kMaxFileBytes + 1ull);
        EXPECT_EQ(Ddd_OpenModel(printer_), nullptr) << name;
        std::filesystem::resize_file(host, length);
    }
}

// The driver folder's files are read once while the folder stays as it was; any change there,
// even a rewrite in place of the same size with its time put back, is read afresh. Files
// elsewhere are read every time.
TEST_F(ModelOpen, KeptModelFilesFollowEveryChangeOfTheDriverFolder) {
    const std::u16string model = std::u16string(plat::kDriverFolder) + u"P5000X1.DDD";
    const std::string host = DriverHostPath(u"P5000X1.DDD");
    const std::string baseHost = DriverHostPath(u"VQBASE.DDD");
    Mfm_Forget();
    EXPECT_EQ(ModelNameAt(model), u"P 5000/X-1");
    const unsigned long recalled = Mfm_Recalled();
    EXPECT_EQ(ModelNameAt(model), u"P 5000/X-1");
    EXPECT_EQ(Mfm_Recalled(), recalled + 2) << "the model file and its base file";

    RenameModelInPlace();
    EXPECT_EQ(ModelNameAt(model), u"P 5000/X-2");
    EXPECT_EQ(ModelNameAt(model), u"P 5000/X-2");

    std::filesystem::rename(baseHost, baseHost + ".away");
    EXPECT_EQ(ModelNameAt(model), u"(none)") << "a missing base file fails the open";
    std::filesystem::rename(baseHost + ".away", baseHost);
    EXPECT_EQ(ModelNameAt(model), u"P 5000/X-2");

    // The same files in another folder.
    const std::string elsewhere = Root() + "/c/Models";
    std::filesystem::create_directories(elsewhere);
    std::filesystem::copy_file(host, elsewhere + "/P5000X1.DDD");
    std::filesystem::copy_file(baseHost, elsewhere + "/VQBASE.DDD");
    EXPECT_EQ(ModelNameAt(u"C:\\Models\\P5000X1.DDD"), u"P 5000/X-2");
    const unsigned long before = Mfm_Recalled();
    EXPECT_EQ(ModelNameAt(u"C:\\Models\\P5000X1.DDD"), u"P 5000/X-2");
    EXPECT_EQ(Mfm_Recalled(), before);
}

// The second process's part: opens the model file for writing, sharing nothing, as an update
// writing it does, renames the model in it, and holds it until the parent lets it go.
TEST(ModelWriterChild, HoldsTheModelFile) {
    if (TestChildMode().empty()) GTEST_SKIP() << "runs as a second process";
    plat::SetMachineRoot(TestChildRoot());
    const std::u16string model = std::u16string(plat::kDriverFolder) + u"P5000X1.DDD";
    HANDLE held = CreateFileW(model.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const char renamed[] = "P 5000/X-2";
    DWORD written = 0;
    ASSERT_EQ(SetFilePointer(held, ddd::kModelNameOffset, nullptr, FILE_BEGIN),
              ddd::kModelNameOffset);
    ASSERT_TRUE(WriteFile(held, renamed, sizeof renamed - 1, &written, nullptr));
    TellParent("held");
    WaitForParent();
    CloseHandle(held);
}

// A model file that another process is writing without sharing it is not read while it holds
// the file, neither afresh nor from what was kept of it before; let go, it reads as written.
TEST_F(ModelOpen, AModelAnotherProcessWritesWithoutSharingIsRefused) {
    const std::u16string model = std::u16string(plat::kDriverFolder) + u"P5000X1.DDD";
    Mfm_Forget();
    EXPECT_EQ(ModelNameAt(model), u"P 5000/X-1");
    {
        ChildProcess writer("ModelWriterChild.HoldsTheModelFile", Root());
        ASSERT_TRUE(writer.Started());
        ASSERT_EQ(writer.ReadLine(), "held");
        EXPECT_EQ(ModelNameAt(model), u"(none)");
        EXPECT_EQ(ModelNameAt(model), u"(none)") << "opened again";
        EXPECT_TRUE(writer.Passed());
    }
    EXPECT_EQ(ModelNameAt(model), u"P 5000/X-2");
}

// A process that asks for no watch gets a new epoch at every look, none of them vouched for by
// the folder's change records: a kept file counts only by its settled mark, so a change in
// place with its time put back is read. Once the ask is gone, the watch begins again.
TEST_F(ModelOpen, AProcessAskingForNoWatchVouchesForKeptFilesByTheirMarksAlone) {
    struct NoWatch {
        NoWatch() { setenv(kNoFolderWatchVariable, "1", 1); }
        ~NoWatch() { unsetenv(kNoFolderWatchVariable); }
    };
    const std::u16string model = std::u16string(plat::kDriverFolder) + u"P5000X1.DDD";
    Mfm_Forget();
    EXPECT_EQ(ModelNameAt(model), u"P 5000/X-1");  // kept under a watch, before the ask
    {
        const NoWatch ask;
        const std::uint64_t first = Sys_DriverFolderEpoch(), second = Sys_DriverFolderEpoch();
        EXPECT_NE(first, 0u);
        EXPECT_NE(second, first);
        EXPECT_FALSE(Sys_UnchangedSince(model, first)) << "no records without a watch";
        EXPECT_EQ(Sys_SettledFolderMark(), std::nullopt) << "no folder held without a watch";
        EXPECT_EQ(ModelNameAt(model), u"P 5000/X-1");
        RenameModelInPlace();
        EXPECT_EQ(ModelNameAt(model), u"P 5000/X-2");
    }
    const std::uint64_t watched = Sys_DriverFolderEpoch();
    EXPECT_EQ(Sys_DriverFolderEpoch(), watched) << "the watch holds the epoch again";
    EXPECT_EQ(ModelNameAt(model), u"P 5000/X-2");
    const unsigned long recalled = Mfm_Recalled();
    EXPECT_EQ(ModelNameAt(model), u"P 5000/X-2");
    EXPECT_EQ(Mfm_Recalled(), recalled + 2) << "the model file and its base file";
}

// A write of another file in the driver folder leaves the kept model files alone without a look
// at them, even where they have just been written and no mark could vouch for them. Where the
// folder's changes were more than could be told apart, or another folder was swapped in, the
// files are read again.
TEST_F(ModelOpen, AWriteOfAnotherFileInTheFolderKeepsTheModelFilesByTheirNames) {
    const std::u16string model = std::u16string(plat::kDriverFolder) + u"P5000X1.DDD";
    const std::string folder =
        std::filesystem::path(DriverHostPath(u"P5000X1.DDD")).parent_path().string();
    // Just written: its mark has not settled.
    RenameModelInPlace('3');
    Mfm_Forget();
    EXPECT_EQ(ModelNameAt(model), u"P 5000/X-3");
    std::ofstream(folder + "/other.log") << "written by another program";
    unsigned long recalled = Mfm_Recalled();
    EXPECT_EQ(ModelNameAt(model), u"P 5000/X-3");
    EXPECT_EQ(Mfm_Recalled(), recalled + 2) << "the model file and its base file";

    // More names changed than the folder's records tell apart.
    for (int i = 0; i < 300; ++i)
        std::ofstream(folder + "/spool" + std::to_string(i) + ".tmp") << i;
    recalled = Mfm_Recalled();
    EXPECT_EQ(ModelNameAt(model), u"P 5000/X-3");
    EXPECT_EQ(Mfm_Recalled(), recalled) << "read again";
    EXPECT_EQ(ModelNameAt(model), u"P 5000/X-3");
    EXPECT_EQ(Mfm_Recalled(), recalled + 2);

    // Another folder swapped in, its model file of the same name and size renamed.
    const std::string other = folder + ".other";
    std::filesystem::copy(folder, other);
    {
        std::fstream file(other + "/P5000X1.DDD", std::ios::in | std::ios::out | std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(file)), {});
        const size_t at = bytes.find("P 5000/X-3");
        ASSERT_NE(at, std::string::npos);
        file.seekp(static_cast<std::streamoff>(at + 9));
        file.put('4');
    }
    std::ofstream(folder + "/other.log") << "again";
    EXPECT_EQ(ModelNameAt(model), u"P 5000/X-3");
    std::filesystem::rename(folder, folder + ".away");
    std::filesystem::rename(other, folder);
    EXPECT_EQ(ModelNameAt(model), u"P 5000/X-4");
}

// Opens that each follow a change of the folder, round after round: every rewrite of the model
// file (the same size, its time put back) is read at the next open, however many came before,
// and a write of another file between them leaves the model files kept.
TEST_F(ModelOpen, ChangesRoundAfterRoundAreEachTold) {
    const std::u16string model = std::u16string(plat::kDriverFolder) + u"P5000X1.DDD";
    const std::string folder =
        std::filesystem::path(DriverHostPath(u"P5000X1.DDD")).parent_path().string();
    Mfm_Forget();
    EXPECT_EQ(ModelNameAt(model), u"P 5000/X-1");
    for (const char last : std::string("2345")) {
        RenameModelInPlace(last);
        EXPECT_EQ(ModelNameAt(model), u"P 5000/X-" + std::u16string(1, last));
    }
    for (const char last : std::string("6789")) {
        std::ofstream(folder + "/other.log") << "before " << last;
        const unsigned long recalled = Mfm_Recalled();
        EXPECT_EQ(ModelNameAt(model), u"P 5000/X-" + std::u16string(1, last - 1));
        EXPECT_EQ(Mfm_Recalled(), recalled + 2) << last;
        RenameModelInPlace(last);
        EXPECT_EQ(ModelNameAt(model), u"P 5000/X-" + std::u16string(1, last));
    }
}

// A kept file that had settled when it was read is vouched for by its mark where the folder's
// records cannot tell: after more names changed than they tell apart it is recalled unread, and
// after a rewrite of the same size with its time put back, settled since, it is read again.
TEST_F(ModelOpen, ASettledKeptModelFileIsVouchedForByItsMarkAlone) {
    const std::u16string model = std::u16string(plat::kDriverFolder) + u"P5000X1.DDD";
    const std::string folder =
        std::filesystem::path(DriverHostPath(u"P5000X1.DDD")).parent_path().string();
    // Past the file system's time granularity: the files the fixture installed settle.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    Mfm_Forget();
    EXPECT_EQ(ModelNameAt(model), u"P 5000/X-1");

    const auto crowd = [&](const char* prefix) {
        for (int i = 0; i < 300; ++i)
            std::ofstream(folder + "/" + prefix + std::to_string(i) + ".tmp") << i;
    };
    crowd("spool");
    unsigned long recalled = Mfm_Recalled();
    EXPECT_EQ(ModelNameAt(model), u"P 5000/X-1");
    EXPECT_EQ(Mfm_Recalled(), recalled + 2) << "both files vouched for by their marks";

    // Settled again before the look, so that its mark is compared rather than refused.
    RenameModelInPlace();
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    crowd("again");
    recalled = Mfm_Recalled();
    EXPECT_EQ(ModelNameAt(model), u"P 5000/X-2");
    EXPECT_EQ(Mfm_Recalled(), recalled + 1) << "the base file alone";
    EXPECT_EQ(ModelNameAt(model), u"P 5000/X-2");
}

// A model of n papers in setting 8, item i naming paper "P<i>" of code i: each n lays its record
// directory out differently.
modelgen::Bytes PaperModel(std::uint16_t n) {
    modelgen::ModelWriter w;
    w.Add(ddd::kKindSizePair, 1, modelgen::SizePair{2100, 2970, 2100, 2970});
    modelgen::Feature feature;
    for (std::uint16_t i = 1; i <= n; ++i) {
        modelgen::Paper paper;
        paper.name = modelgen::Str::Inline("P" + std::to_string(i));
        paper.sizeKey = paper.printableKey = paper.marginKey = 1;
        w.Add(ddd::kKindPaper, i, paper);
        modelgen::Item item;
        item.refKind = ddd::kKindPaper;
        item.refKey = i;
        item.value = modelgen::Value::U16(i, ddd::kTypeInt16);
        w.Add(ddd::kKindItem, i, item);
        feature.items.push_back(i);
    }
    w.Add(ddd::kKindFeature, 8, feature);
    return w.Build();
}

// A file kept from the driver folder keeps the index of its bytes with them: after a rewrite
// that moves its records, the open that reads it again and the next, answered from memory, both
// find the records where they now are, and the last paper by its name.
TEST_F(ModelOpen, AKeptModelFileIsIndexedAsItsBytesNowLie) {
    const std::u16string path = std::u16string(plat::kDriverFolder) + u"PAPERS.DDD";
    const std::string host = DriverHostPath(u"PAPERS.DDD");
    Mfm_Forget();
    for (const std::uint16_t n : {3, 40, 3}) {
        const modelgen::Bytes bytes = PaperModel(n);
        std::ofstream(host, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        const std::u16string last = u"P" + plat::FromUtf8(std::to_string(n));
        for (const bool recalled : {false, true}) {
            const unsigned long before = Mfm_Recalled();
            ModelHandle* h = Ddd_OpenModelAtPath(path.c_str());
            ASSERT_NE(h, nullptr) << n;
            EXPECT_EQ(Mfm_Recalled(), before + (recalled ? 1 : 0)) << n;
            EXPECT_EQ(Ddd_IsValueInModel(h, 8, n), 1) << n << (recalled ? " kept" : " read");
            EXPECT_EQ(Ddd_IsValueInModel(h, 8, n + 1), 0) << n << (recalled ? " kept" : " read");
            const PaperQuery query{0, 0, 0, last.c_str()};
            PaperAnswer answer;
            int error = 0;
            ASSERT_EQ(Ddd_FindPaperItem(h, 8, 3, &query, &answer, &error), 1) << n;
            EXPECT_EQ(answer.code, n) << (recalled ? "kept" : "read");
            Ddd_FreePaperItem(&answer);
            Ddd_CloseModel(h);
        }
    }
}

// Whatever was kept, a path that now leads through a link is refused as it always is.
TEST_F(ModelOpen, AKeptModelIsNotAnsweredThroughALinkSwappedIntoThePath) {
    const std::u16string model = std::u16string(plat::kDriverFolder) + u"P5000X1.DDD";
    const std::string folder =
        std::filesystem::path(DriverHostPath(u"P5000X1.DDD")).parent_path().string();
    for (int round = 0; round < 2; ++round) {
        ModelHandle* kept = Ddd_OpenModelAtPath(model.c_str());
        ASSERT_NE(kept, nullptr);
        Ddd_CloseModel(kept);
    }
    const std::string parent = std::filesystem::path(folder).parent_path().string();
    struct Swap {
        const char* what;
        std::string real, link;
    } swaps[] = {{"the driver folder", folder, folder}, {"a folder above it", parent, parent}};
    for (const Swap& swap : swaps) {
        SCOPED_TRACE(swap.what);
        std::filesystem::rename(swap.real, swap.real + ".real");
        std::filesystem::create_directory_symlink(swap.real + ".real", swap.link);
        EXPECT_EQ(Ddd_OpenModelAtPath(model.c_str()), nullptr);
        std::filesystem::remove(swap.link);
        std::filesystem::rename(swap.real + ".real", swap.real);
        ModelHandle* again = Ddd_OpenModelAtPath(model.c_str());
        EXPECT_NE(again, nullptr);
        Ddd_CloseModel(again);
    }
}

// A settled file of another folder swapped in for the driver folder is not vouched for as a file
// of the watched folder; once the watch has begun again on the folder the path now names, it is.
TEST_F(ModelOpen, AFolderSwappedInForTheDriverFolderVouchesForNothingOfTheWatchedOne) {
    const std::u16string model = std::u16string(plat::kDriverFolder) + u"P5000X1.DDD";
    const std::string folder =
        std::filesystem::path(DriverHostPath(u"P5000X1.DDD")).parent_path().string();
    const std::string other = folder + ".other";
    std::filesystem::copy(folder, other);
    // Past the time a change may share with the one before it: both folders' files settle.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    ASSERT_NE(Sys_DriverFolderEpoch(), 0u);  // the watch holds the driver folder
    const std::optional<FileMark> watched = Sys_SettledFileMark(model);
    ASSERT_TRUE(watched.has_value());

    std::filesystem::rename(folder, folder + ".away");
    std::filesystem::rename(other, folder);
    EXPECT_EQ(Sys_SettledFileMark(model), std::nullopt) << "another folder's file";
    Sys_DriverFolderEpoch();  // the watch begins again on the folder now there
    const std::optional<FileMark> now = Sys_SettledFileMark(model);
    ASSERT_TRUE(now.has_value());
    EXPECT_NE(now, watched);
}

TEST_F(ModelOpen, APrinterWithoutAModelFileGivesNone) {
    plat::PrinterSetup setup;
    setup.name = u"Broken";
    setup.dataFile = u"MISSING.DDD";
    ASSERT_EQ(plat::AddTestPrinter(setup), 0u);
    std::u16string name = setup.name;
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
    EXPECT_EQ(Ddd_OpenModel(printer), nullptr);
    ClosePrinter(printer);
}

}  // namespace
