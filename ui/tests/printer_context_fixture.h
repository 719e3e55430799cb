// An application's printer context on a machine with vqprnui, vqrender, vqddm and the sample
// model installed: the DEVMODE the application hands CreateDC, and the steps the context reports
// (each document event, each escape with its sizes and answer), which are what GDI and the
// renderer see.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "core/model/model_file.h"
#include "core/services/sys_locks.h"
#include "core/settings/settings_access.h"
#include "core/settings/typed_values.h"
#include "core/storage/printer_record.h"
#include "plat/printer_dc.h"
#include "setting_ids.h"
#include "ui/library/job_devmode_build.h"
#include "vqprnui_fixture.h"
#include "win/gdi_print.h"

class PrinterContextTest : public VqprnuiTest {
  protected:
    void SetUp() override {
        VqprnuiTest::SetUp();
        const std::u16string folder(plat::kDriverFolder);
        Install(VQRENDER_FILE, folder + u"vqrender.dll");
        Install(VQ_DDM_FILE, folder + u"vqddm.dll");
        plat::SetPrinterSteps([this](const std::string& step) { steps_.push_back(step); });
        BuildApplicationDevmode();
    }
    // The application's DEVMODE: the printer's JobDevmode with the public fields the sample
    // model leaves without a default (upright, full scale, one page a sheet), as an
    // application's DocumentProperties would hand it.
    void BuildApplicationDevmode() {
        Sys_InitAllLocks();
        DEVMODEW* job = nullptr;
        ASSERT_EQ(Ui_BuildJobDevmode(printer_, nullptr, &job), 1);
        devmode_.assign(reinterpret_cast<BYTE*>(job),
                        reinterpret_cast<BYTE*>(job) + kJobDevmodeSize);
        GlobalFree(job);
        ModelHandle* model = Ddd_OpenModel(printer_);
        ASSERT_NE(model, nullptr);
        printerRecord_.assign(kPrinterDataRecordSize, 0);
        ASSERT_TRUE(Prd_LoadPrinterData(printer_, printerRecord_.data(), model));
        Ddd_CloseModel(model);
        std::vector<BYTE>& printerRecord = printerRecord_;
        Ddm_SetValueOfType(devmode_.data(), printerRecord.data(), setting::kOrientation, kDdmInt16,
                           DMORIENT_PORTRAIT);
        Ddm_SetValueOfType(devmode_.data(), printerRecord.data(), setting::kScale, kDdmInt16, 100);
        Ddm_SetValueOfType(devmode_.data(), printerRecord.data(), setting::kNupCount, kDdmByte, 1);
    }
    // A number setting of the application's DEVMODE, written in its own stored type.
    void Set(WORD ddmid, LONG value) {
        WORD type = 0;
        LONG size = 0;
        ULONGLONG slot = 0;
        ASSERT_EQ(Ddm_GetValue(ddmid, devmode_.data(), printerRecord_.data(), &type, &size, &slot),
                  kDdmOk)
            << ddmid;
        ASSERT_EQ(Ddm_SetValue(ddmid, devmode_.data(), printerRecord_.data(), type, size, &value),
                  kDdmOk)
            << ddmid;
    }
    void SetText(WORD ddmid, const std::u16string& text) {
        EXPECT_EQ(Ddm_SetValueOfType(devmode_.data(), printerRecord_.data(), ddmid, kDdmText,
                                     text.c_str()),
                  kDdmOk)
            << ddmid;
    }
    void SetFont(WORD ddmid, const LOGFONTW& font) {
        ULONGLONG slot = 0;
        Ddm_SetSlotPointer(&slot, &font);
        EXPECT_EQ(Ddm_SetValue(ddmid, devmode_.data(), printerRecord_.data(), kDdmFont, sizeof font,
                               &slot),
                  kDdmOk);
    }
    // A printer-level setting, stored as the printer's settings page would store it.
    void SetPrinterLevel(WORD ddmid, WORD type, LONG value) {
        std::u16string name = u"Office";
        PRINTER_DEFAULTSW rights{nullptr, nullptr, PRINTER_ALL_ACCESS};
        HANDLE admin = nullptr;
        ASSERT_TRUE(OpenPrinterW(name.data(), &admin, &rights));
        ModelHandle* model = Ddd_OpenModel(admin);
        ASSERT_NE(model, nullptr);
        std::vector<BYTE> record(kPrinterDataRecordSize, 0);
        ASSERT_TRUE(Prd_LoadPrinterData(admin, record.data(), model));
        ULONGLONG slot = 0;
        std::memcpy(&slot, &value, sizeof value);
        EXPECT_EQ(Ddm_SetValue(ddmid, nullptr, record.data(), type,
                               static_cast<LONG>(Ddm_TypeWidth(type)), &slot),
                  kDdmOk);
        EXPECT_EQ(Prd_SavePrinterData(admin, record.data(), model, 1), 1);
        printerRecord_ = record;
        Ddd_CloseModel(model);
        ClosePrinter(admin);
    }
    HDC Create() {
        return CreateDCW(nullptr, u"Office", nullptr,
                         reinterpret_cast<const DEVMODEW*>(devmode_.data()));
    }
    void TearDown() override {
        plat::SetPrinterSteps(nullptr);
        VqprnuiTest::TearDown();
    }
    // The escapes and events in the order they happened, as "0x5020" or "STARTDOCPRE=1".
    std::vector<std::string> Exchange() const {
        static const std::regex escape(R"(ExtEscape\((0x[0-9A-F]+), .*answered (-?\d+))");
        static const std::regex event(R"(DrvDocumentEvent\((\w+)\) answered (-?\d+))");
        std::vector<std::string> out;
        for (const std::string& s : steps_) {
            std::smatch m;
            if (std::regex_search(s, m, escape))
                out.push_back(m[1].str() + (std::stoi(m[2].str()) > 0 ? "" : "!"));
            else if (std::regex_search(s, m, event))
                out.push_back(m[1].str() + "=" + m[2].str());
        }
        return out;
    }

    std::string Steps() const {
        std::string all;
        for (const std::string& s : steps_)
            all += s + "\n";
        return all;
    }

    std::vector<std::string> steps_;
    std::vector<BYTE> devmode_;
    std::vector<BYTE> printerRecord_;  // the printer's settings, with what the test changed
};
