// Files on handles, temporary names, the RAW spool jobs and bounded spool writes, the driver
// folder and the files the model names there, as the machine and the spooler see them.
#include <filesystem>
#include <fstream>

#include "file_size_limit.h"
#include "modelgen/model_writer.h"
#include "plat/library.h"
#include "plat/machine.h"
#include "render/base/memory_blocks.h"
#include "render/device/driver_files.h"
#include "render/output/file_primitives.h"
#include "render/output/output_channel.h"
#include "render/output/spool_jobs.h"
#include "render_fixture.h"

namespace {

// Runs the renderer's file, temporary-name and spool helpers on an emulated machine and compares
// their results with what the drive and the spooler hold afterwards. Tests on RenderFiles use the
// fixture's one printer through printer_; those on DriverFolder install printers of their own,
// because the driver path is what they vary. Drive files are seeded and read back on the host
// side, so a write is judged by the stored bytes as well as by its return value. Spool tests write
// through a handle and then look the job up for its bytes, pieces or counted size.
class RenderFiles : public PrinterTest {};

// Null becomes an empty text, so a helper that returns no path can be compared with an expected
// u"" instead of being dereferenced.
std::u16string Text(const WCHAR* text) {
    return text ? std::u16string(text) : std::u16string();
}

// Writing three bytes at the start of "previous" replaces "pre" and leaves "vious", hence
// "newvious"; with the create flag the old tail is gone and only "new" remains.
TEST_F(RenderFiles, OpenFlagsChooseAccessAndDisposition) {
    WriteDriveFile("old.txt", "previous");
    const BYTE bytes[] = {'n', 'e', 'w'};
    struct Case {
        const char* file;
        DWORD flags;
        bool writes;
        std::string after;  // the file's bytes after writing "new" at its start
    } cases[] = {
        {"old.txt", 0, true, "newvious"},          // open always keeps the bytes
        {"old.txt", kRdrFileCreate, true, "new"},  // create always empties the file
        {"old.txt", kRdrFileReadOnly, false, "previous"},
        {"fresh.txt", 0, true, "new"},  // open always makes a missing file
    };
    for (const Case& c : cases) {
        // Restored for each case, since the earlier ones leave "newvious" and "new" behind, while
        // the read-only case must find "previous".
        WriteDriveFile("old.txt", "previous");
        std::u16string path = u"C:\\" + plat::FromUtf8(c.file);
        HANDLE file = Rdr_OpenFile(path.c_str(), c.flags);
        ASSERT_NE(file, INVALID_HANDLE_VALUE) << c.flags;
        // A count no case expects, so the read-only case proves that a refused write sets it to 0.
        DWORD written = 99;
        EXPECT_EQ(Rdr_WriteFile(file, bytes, 3, &written), c.writes ? TRUE : FALSE) << c.flags;
        EXPECT_EQ(written, c.writes ? 3u : 0u);
        EXPECT_EQ(Rdr_CloseFile(file), TRUE);
        EXPECT_EQ(ReadDriveFile(c.file), c.after) << c.flags;
    }
    EXPECT_EQ(Rdr_OpenFile(nullptr, 0), INVALID_HANDLE_VALUE);
}

TEST_F(RenderFiles, NoFileAndMissingBuffersFailQuietly) {
    BYTE buffer[4];
    // Not zero, so that the failed read below is seen to clear it.
    DWORD count = 7;
    EXPECT_EQ(Rdr_CloseFile(INVALID_HANDLE_VALUE), FALSE);
    EXPECT_EQ(Rdr_ReadFile(INVALID_HANDLE_VALUE, buffer, 4, &count), FALSE);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(Rdr_WriteFile(INVALID_HANDLE_VALUE, buffer, 4, &count), FALSE);
    EXPECT_EQ(Rdr_SeekFile(INVALID_HANDLE_VALUE, 0), -1);
    EXPECT_EQ(Rdr_SeekFileEnd(INVALID_HANDLE_VALUE, 0), -1);

    WriteDriveFile("data.bin", "0123456789");
    HANDLE file = Rdr_OpenFile(u"C:\\data.bin", kRdrFileReadOnly);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Rdr_ReadFile(file, nullptr, 0, &count), TRUE);  // nothing to read needs no buffer
    EXPECT_EQ(Rdr_ReadFile(file, nullptr, 4, &count), FALSE);
    // Three back from the end of ten bytes is position 7. The read of four then gets bytes 7, 8
    // and 9: a short read at the end succeeds and only the count tells.
    EXPECT_EQ(Rdr_SeekFileEnd(file, -3), 7);
    EXPECT_EQ(Rdr_ReadFile(file, buffer, 4, &count), TRUE);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(Rdr_SeekFile(file, 2), 2);
    Rdr_CloseFile(file);
}

// A name is formed without making its file, so that the file can be logged before it exists.
TEST_F(RenderFiles, TemporaryNamesCarryThePrefixInTheTemporaryFolder) {
    WCHAR folder[MAX_PATH];
    ASSERT_EQ(Rdr_TempFolder(0, folder), 1);
    WCHAR name[MAX_PATH];
    ASSERT_EQ(Rdr_FormTempFileName(folder, 0x1A2B, name), 1);
    EXPECT_EQ(Text(name), u"C:\\Windows\\Temp\\KVP1A2B.tmp");
    // Forming the name must leave the folder untouched; a file here would mean the system had made
    // one.
    EXPECT_EQ(GetFileAttributesW(name), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(Rdr_IsRendererTempFile(name), 1);
    EXPECT_EQ(Rdr_FormTempFileName(folder, 0, name), 0);  // 0 would ask the system to make one
    // The first number past 16 bits. Its low 16 bits are 0 again, the value refused above.
    EXPECT_EQ(Rdr_FormTempFileName(folder, 0x10000, name), 0);
    int folders = 0;
    // Indexes 0 to 3 each name a folder and 4 gives a negative result, which is what ends the
    // loop.
    while (Rdr_TempFolder(folders, folder) >= 0)
        ++folders;
    EXPECT_EQ(folders, 4);
}

// The folder, the name and the extension must all fit, without regard to case. The path is judged
// after its dots are resolved: Temp\..\..\Users is C:\Users, which is not one of the folders. A
// bare name is refused even though the current folder would qualify. None of the files is created,
// so the answer cannot depend on one being there.
TEST_F(RenderFiles, OnlyNamesTheMakerGivesCountAsItsTemporaryFiles) {
    struct Case {
        const WCHAR* path;
        int ours;
    } cases[] = {
        {u"C:\\Windows\\Temp\\KVP1A.tmp", 1},
        {u"c:\\windows\\temp\\kvp1a.TMP", 1},
        {u"C:\\Windows\\KVP2.tmp", 1},
        {u"C:\\Windows\\System32\\KVP3.tmp", 1},
        {u"C:\\KVP4.tmp", 1},  // the current folder
        {u"c:\\vqnt.tmp", 1},
        {u"C:\\Windows\\Temp\\report.tmp", 0},
        {u"C:\\Windows\\Temp\\KVP1A.dll", 0},
        {u"C:\\Users\\KVP1.tmp", 0},
        {u"C:\\Windows\\Temp\\..\\..\\Users\\KVP1.tmp", 0},
        {u"KVP1.tmp", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Rdr_IsRendererTempFile(c.path), c.ours) << plat::ToUtf8(c.path);
    EXPECT_EQ(Rdr_IsRendererTempFile(nullptr), 0);
}

TEST_F(RenderFiles, EachRawJobIsASpoolJobOfItsOwnWithTheDocumentName) {
    std::u16string longName(300, u'n');
    // Both jobs are open at once on the same printer, so the bytes written to the first must not
    // turn up in the second.
    HANDLE first = Rdr_SpoolOpenRaw(printer_, u"Fax to 1");
    HANDLE second = Rdr_SpoolOpenRaw(printer_, longName.c_str());
    ASSERT_TRUE(first && second);
    // The array holds seven bytes with its terminator; only the six of the text are sent.
    const BYTE bytes[] = "@PJL\r\n";
    DWORD written = 0;
    EXPECT_TRUE(Rdr_SpoolWrite(first, bytes, 6, &written));
    EXPECT_EQ(written, 6u);
    EXPECT_TRUE(Rdr_SpoolCloseRaw(first));
    EXPECT_TRUE(Rdr_SpoolCloseRaw(second));

    auto jobs = Jobs();
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].document, u"Fax to 1");
    EXPECT_EQ(jobs[0].dataType, u"RAW");
    EXPECT_EQ(jobs[0].status, 0u);  // ended
    EXPECT_EQ(jobs[0].pages, 1u);
    EXPECT_EQ(JobBytes(jobs[0].id), std::vector<BYTE>(bytes, bytes + 6));
    // A name is cut to 259 characters, which with the terminator fills MAX_PATH.
    EXPECT_EQ(jobs[1].document, longName.substr(0, 259));
    // A job closed without a write still counts as a job, with no bytes.
    EXPECT_TRUE(JobBytes(jobs[1].id).empty());

    EXPECT_EQ(Rdr_SpoolOpenRaw(nullptr, u"x"), nullptr);
    EXPECT_FALSE(Rdr_SpoolCloseRaw(nullptr));
}

// A further job the spooler does not start is no destination: nothing of it stays open or in
// the spooler, and the channel that asked for it is left closed.
TEST_F(RenderFiles, ARawJobThatDoesNotStartIsNoJob) {
    // A plain file takes the place of the spool folder, so no job file can be made under it. The
    // folder has to go first, as a stream cannot open a path that is a directory.
    std::filesystem::remove_all(Root() + "/system/spool");
    std::filesystem::create_directories(Root() + "/system");
    std::ofstream(Root() + "/system/spool") << "not a folder";
    EXPECT_EQ(Rdr_SpoolOpenRaw(printer_, u"Fax to 2"), nullptr);
    EXPECT_TRUE(Jobs().empty());
    OutputChannel* channel = Out_CreateChannel(nullptr);
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(Out_OpenRawJob(channel, printer_, u"Fax to 2"), -1);
    EXPECT_EQ(Out_HasSpoolJob(channel), 0);
    EXPECT_EQ(Out_Write(channel, 4, "@PJL"), -1);
    Out_DestroyChannel(channel);
    EXPECT_TRUE(Jobs().empty());
}

TEST_F(RenderFiles, SpoolWritesGoOutInPiecesOfAMillionBytes) {
    StartPrimaryJob();
    std::vector<BYTE> bytes(2500000);
    // 253 does not divide a million, so the pieces start at different values: 0, 144 and 35. A
    // piece sent twice or out of order would change the bytes.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<BYTE>(i % 253);
    DWORD written = 0;
    ASSERT_TRUE(Rdr_SpoolWrite(printer_, bytes.data(), 2500000, &written));
    EXPECT_EQ(written, 2500000u);
    EXPECT_EQ(JobBytes(Jobs()[0].id), bytes);
    EXPECT_EQ(plat::SpoolJobPieces(Jobs()[0].id), (std::vector<DWORD>{1000000, 1000000, 500000}));
    // No bytes need no buffer, but a single byte without one is refused.
    EXPECT_TRUE(Rdr_SpoolWrite(printer_, nullptr, 0, &written));
    EXPECT_EQ(written, 0u);
    EXPECT_FALSE(Rdr_SpoolWrite(printer_, nullptr, 1, &written));
    EXPECT_FALSE(Rdr_SpoolWrite(nullptr, bytes.data(), 1, &written));
}

// The spooler counts a job's bytes per accepted call, so on a disk that fills up the count it
// kept shows where the pieces ended; the write itself reports nothing as written.
TEST_F(RenderFiles, APieceTheSpoolerTakesOnlyInPartFailsTheWholeWrite) {
    // With room for 1,500,000 bytes the first piece fits and is counted; the second finds only
    // 500,000 left and fails, so the count stays at 1,000,000. Room for 999,999 is one byte short
    // of the first piece, and 2,400,000 stops the third.
    struct Case {
        rlim_t room;
        uint64_t counted;
    } cases[] = {{999999, 0}, {1500000, 1000000}, {2400000, 2000000}};
    std::vector<BYTE> bytes(2500000, 0x5A);
    for (const Case& c : cases) {
        HANDLE job = Rdr_SpoolOpenRaw(printer_, u"Full disk");
        ASSERT_NE(job, nullptr);
        DWORD written = 1;
        {
            // The block confines the limit to this one write; the job is closed and looked up
            // outside it.
            FileSizeLimit full(c.room);
            EXPECT_FALSE(Rdr_SpoolWrite(job, bytes.data(), 2500000, &written)) << c.room;
        }
        EXPECT_EQ(written, 0u);
        Rdr_SpoolCloseRaw(job);
        // Each case adds a job to the same printer, and the newest is the last.
        EXPECT_EQ(Jobs().back().size, c.counted) << c.room;
    }
}

class DriverFolder : public MachineTest {
  protected:
    // Each call installs a new printer, P1, P2 and so on, so one test can try several driver
    // paths. The handle stays with the fixture, which closes it in TearDown; a test must not close
    // it.
    HANDLE Install(const std::u16string& driverPath) {
        plat::PrinterSetup setup;
        setup.name = u"P" + plat::FromUtf8(std::to_string(++printers_));
        setup.driverFolder = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3";
        setup.driverPath = driverPath;
        setup.dataFile = u"MODEL.DDD";
        EXPECT_EQ(plat::AddTestPrinter(setup), 0u);
        HANDLE printer = nullptr;
        EXPECT_TRUE(OpenPrinterW(setup.name.data(), &printer, nullptr));
        opened_.push_back(printer);
        return printer;
    }
    void TearDown() override {
        for (HANDLE printer : opened_)
            ClosePrinter(printer);
        MachineTest::TearDown();
    }
    int printers_ = 0;
    std::vector<HANDLE> opened_;
};

// A bare driver name takes the printer's driver folder, and the extension matches in either case.
// The search stops at the first .dll: in v.dll.d\vqrender.dll that is within the folder's name, so
// the result ends before it, at C:\Drivers\. Without a .dll there is no folder.
TEST_F(DriverFolder, IsTheDriverPathUpToTheBackslashBeforeTheExtension) {
    struct Case {
        std::u16string driverPath;
        std::u16string folder;  // empty: none
    } cases[] = {
        {u"vqrender.dll", u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\"},
        {u"C:\\Drivers\\VQ\\vqrender.DLL", u"C:\\Drivers\\VQ\\"},
        {u"C:\\Drivers\\v.dll.d\\vqrender.dll", u"C:\\Drivers\\"},
        {u"C:\\Drivers\\vqrender.exe", u""},
    };
    for (const Case& c : cases) {
        WCHAR* folder = Rdr_GetDriverDirectory(Install(c.driverPath));
        EXPECT_EQ(Text(folder), c.folder) << plat::ToUtf8(c.driverPath);
        // The folder is a global block that belongs to the caller.
        if (folder) GlobalFree(folder);
    }
    EXPECT_EQ(Rdr_GetDriverDirectory(nullptr), nullptr);
}

TEST_F(DriverFolder, FilePathsOfTheModelStringsLieInIt) {
    modelgen::ModelWriter model;
    model.modelName = "Colour";
    model.SetStrings(18, {modelgen::Str::Inline("QCEDATA.ICC")});  // model string 1
    model.SetStrings(21, {modelgen::Str::Inline("qce32.dll")});    // model string 4
    std::string host;
    DWORD error = 0;
    // The model is written on the host at the place the printer's data file maps to, before the
    // printer is installed and opened.
    ASSERT_TRUE(
        plat::MapPath(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\MODEL.DDD", &host, &error));
    std::filesystem::create_directories(std::filesystem::path(host).parent_path());
    ASSERT_TRUE(modelgen::WriteFile(host, model.Build()));
    HANDLE printer = Install(u"vqrender.dll");

    const std::u16string folder = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";
    WCHAR* engine = Rdr_BuildDriverFilePath(printer, kModelStringColourEngine);
    WCHAR* data = Rdr_BuildDriverFilePath(printer, kModelStringColourData);
    EXPECT_EQ(Text(engine), folder + u"qce32.dll");
    EXPECT_EQ(Text(data), folder + u"QCEDATA.ICC");
    Rdr_FreeIfSet(engine);
    Rdr_FreeIfSet(data);
    EXPECT_EQ(Rdr_BuildDriverFilePath(printer, 2), nullptr);  // the model names no file there
}

}  // namespace
