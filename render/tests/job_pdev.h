// A Pdev of the sample printer made as DrvEnablePDEV makes one (private heap, signatures, the
// model opened, the model's default settings, A4 document and output papers with 4 mm margins),
// driven through the document entry points on a surface of its own, with the spool job's bytes
// read back as PCL XL operator names.
#pragma once

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "build_paths.h"
#include "core/model/model_file.h"
#include "core/services/sys_locks.h"
#include "core/settings/feature_defaults.h"
#include "core/settings/settings_access.h"
#include "ddm/include/vqddm.h"
#include "machine_test.h"
#include "plat/library.h"
#include "plat/machine.h"
#include "plat/spooler.h"
#include "render/ddi/ddi_work.h"
#include "render/device/dma_binding.h"
#include "render/device/pdev.h"
#include "render/document/job_lifecycle.h"
#include "render/draw/draw_port.h"
#include "render/escapes/app_escapes.h"
#include "render/job/escape_port.h"
#include "render/output/output_channel.h"
#include "render/xl/xl_vocabulary.h"
#include "spool_jobs.h"
#include "tools/xldump/xl_decoder.h"

class JobPdevTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        Sys_InitAllLocks();
        const std::u16string folder(plat::kDriverFolder);
        DWORD error = 0;
        for (const char* file : {"P5000X1.DDD", "VQBASE.DDD", "P5000X1R.DLL"}) {
            ASSERT_TRUE(plat::InstallModule(std::string(VQ_SAMPLE_MODEL_DIR) + "/" + file,
                                            folder + plat::FromUtf8(file), &error))
                << error;
        }
        ASSERT_TRUE(plat::InstallModule(VQ_DDM_FILE, folder + u"vqddm.dll", &error)) << error;
        dictionary_ = LoadLibraryW((folder + u"vqddm.dll").c_str());
        ASSERT_NE(dictionary_, nullptr);
        Rdr_BindDictionaryEntries(
            reinterpret_cast<PFN_dma_GetValue>(GetProcAddress(dictionary_, "dma_GetValue")),
            reinterpret_cast<PFN_dma_SetValue>(GetProcAddress(dictionary_, "dma_SetValue")));
        plat::PrinterSetup printer;
        printer.name = kPrinter;
        printer.dataFile = u"P5000X1.DDD";
        ASSERT_EQ(plat::AddTestPrinter(printer), 0u);
        ASSERT_TRUE(OpenPrinterW(const_cast<WCHAR*>(kPrinter), &printer_, nullptr));

        heap_ = HeapCreate(0, 8192, 0);
        pdev_ = static_cast<Pdev*>(HeapAlloc(heap_, HEAP_ZERO_MEMORY, sizeof(Pdev)));
        pdev_->signature = pdev_->signatureEnd = kPdevSignature;
        pdev_->heap = heap_;
        pdev_->printer = printer_;
        pdev_->printerData =
            static_cast<BYTE*>(HeapAlloc(heap_, HEAP_ZERO_MEMORY, kPrinterDataRecordSize));
        pdev_->model = Ddd_OpenModel(printer_);
        ASSERT_NE(pdev_->model, nullptr);
        pdev_->modelFile = pdev_->model->model;
        pdev_->baseFile = pdev_->model->base;
        ASSERT_TRUE(Ddm_FillDefaults(pdev_->model, pdev_->settings, pdev_->printerData, kPrinter));
        // What the interface library's DEVMODE always carries beside the model's defaults.
        SetNumber(setting::kOrientation, DMORIENT_PORTRAIT);
        SetNumber(setting::kNupCount, 1);
        SetA4(&pdev_->documentPaper);
        SetA4(&pdev_->outputPaper);
        surface_.dhpdev = reinterpret_cast<DHPDEV>(pdev_);
    }

    void TearDown() override {
        if (pdev_) {
            if (pdev_->xl.output) Rdr_EndDoc(&surface_, 1);
            if (pdev_->model) Ddd_CloseModel(pdev_->model);
        }
        if (heap_) HeapDestroy(heap_);
        if (printer_) ClosePrinter(printer_);
        Rdr_BindDictionaryEntries(nullptr, nullptr);
        if (dictionary_) FreeLibrary(dictionary_);
        MachineTest::TearDown();
    }

    // 210 x 297 mm, printable from 4 mm inside every edge, in units of 1/18432 inch.
    static void SetA4(PaperForm* form) {
        constexpr LONG kWidth = 152391, kHeight = 215528, kMargin = 2903;
        *form = PaperForm{};
        form->width = kWidth;
        form->height = kHeight;
        form->left = form->top = kMargin;
        form->right = kWidth - kMargin;
        form->bottom = kHeight - kMargin;
    }

    // A number setting in the type the dictionary stores it in.
    void SetNumber(WORD ddmid, LONG value) {
        WORD type = 0;
        LONG size = 0;
        ULONGLONG slot = 0;
        ASSERT_EQ(Ddm_GetValue(ddmid, pdev_->settings, pdev_->printerData, &type, &size, &slot), 0)
            << ddmid;
        ASSERT_EQ(Ddm_SetValueOfType(pdev_->settings, pdev_->printerData, ddmid, type, value), 0)
            << ddmid;
    }

    // Starts the spool job as the spooler does, then the document.
    bool StartDocument(const char16_t* name = u"Report") {
        WCHAR raw[] = u"RAW";
        std::u16string document(name);
        DOC_INFO_1W info{document.data(), nullptr, raw};
        jobId_ = StartDocPrinterW(printer_, 1, reinterpret_cast<BYTE*>(&info));
        return jobId_ != 0 && Rdr_StartDoc(&surface_, document.data(), jobId_);
    }
    // A page on which `draw` runs after the page-start guard.
    bool Page(bool draw = false) {
        if (!Rdr_StartPage(&surface_)) return false;
        if (draw && Rdr_EnsurePageStarted(pdev_) != 0) return false;
        return Rdr_SendPage(&surface_) != FALSE;
    }
    bool EndDocument(FLONG flags = 0) {
        const BOOL ended = Rdr_EndDoc(&surface_, flags);
        if (flags == 0 && ended) EndDocPrinter(printer_);
        return ended != FALSE;
    }

    std::vector<plat::SpoolJob> Jobs() const { return SpoolJobsOf(kPrinter); }
    std::vector<BYTE> JobBytes() const { return SpoolJobBytes(jobId_); }
    // The job decoded: PJL lines, the header line, and one line per operator.
    XldStream Decoded() const {
        const std::vector<BYTE> bytes = JobBytes();
        XldStream stream;
        XldError error;
        EXPECT_EQ(Xld_Decode(bytes.data(), bytes.size(), XldMode::Job, &stream, &error), 0)
            << error.message << " at " << error.offset;
        return stream;
    }
    // Operator names with the texts of Comments, which carry the driver's notes.
    static std::vector<std::string> Sequence(const XldStream& stream) {
        std::vector<std::string> names;
        for (const XldOperator& op : stream.operators) {
            const std::string line = Xld_FormatOperator(op);
            std::string name = line.substr(0, line.find(' '));
            if (const XldValue* text = op.Find(xlattr::CommentData))
                name += " " + Note(text->Text());
            names.push_back(name);
        }
        return names;
    }

    // A note without its quotes, its elapsed time and its time stamp, which vary from run to run.
    static std::string Note(std::string text) {
        if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
            text = text.substr(1, text.size() - 2);
        const auto ms = text.find("ms]");
        if (text.rfind('[', ms) != std::string::npos && ms != std::string::npos)
            text.erase(text.rfind('[', ms), ms + 3 - text.rfind('[', ms));
        if (text.size() > 21 && text[0] == '[' && text[5] == ',') text.erase(0, 21);
        return text;
    }

    static constexpr const WCHAR* kPrinter = u"Office";
    HMODULE dictionary_ = nullptr;
    HANDLE printer_ = nullptr;
    HANDLE heap_ = nullptr;
    Pdev* pdev_ = nullptr;
    SURFOBJ surface_{};
    DWORD jobId_ = 0;
};

// A job Pdev that escapes were sent to: the document is ended and the escape state freed
// before the Pdev goes.
class EscapeJobTest : public JobPdevTest {
  protected:
    void TearDown() override {
        if (pdev_) {
            if (pdev_->xl.output) Rdr_EndDoc(&surface_, 1);
            Rdr_FreeDocumentEscapeObjects(pdev_);
            Rdr_FreeEscapeState(pdev_);
        }
        JobPdevTest::TearDown();
    }
};
