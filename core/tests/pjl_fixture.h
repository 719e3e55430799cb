// A print job for the job-header tests: the sample model's default settings, a fixed clock,
// user and document name, and the header the writer makes of it on the sample model or on a
// small model crafted for the case.
#pragma once

#include <string>
#include <vector>

#include "core/jobheader/pjl_codes.h"
#include "core/jobheader/pjl_header.h"
#include "core/model/model_file.h"
#include "core/settings/feature_defaults.h"
#include "ddm/shared/model_vocabulary.h"
#include "plat/clock.h"
#include "plat/facts.h"
#include "plat/machine.h"
#include "settings_test_support.h"

// A model with the attributes the header reads and the command records of a case.
struct HeaderModel {
    DWORD baseSize = 512;
    DWORD caps = 0;      // capability bits 0-31
    DWORD caps1 = 0;     // capability bits 32-63
    BYTE faxStored = 0;  // fax class minus one
    WORD faxA = 2, faxB = 1;
    std::vector<modelgen::PjlCommand> records;
    std::vector<modelgen::ValueArray> lists;  // value lists 1, 2, ... of list-form conditions
    const char* extension = nullptr;          // the extension library's name (model string 3)

    modelgen::Bytes Build() const {
        modelgen::ModelWriter w;
        w.modelName = "Crafted";
        w.SetNumber(ddd::kAttrPjlBaseSize, baseSize);
        w.SetNumber(ddd::kAttrFaxClass, faxStored);
        w.SetNumber(ddd::kAttrFaxFactorA, faxA);
        w.SetNumber(ddd::kAttrFaxFactorB, faxB);
        w.SetNumber(ddd::kAttrCapabilityWord0, caps);
        w.SetArray(ddd::kAttrCapabilityWord1, {caps1});
        if (extension) w.SetStrings(ddd::kAttrModelString0 + 3, {modelgen::Str::Inline(extension)});
        WORD key = 1;
        for (const auto& record : records)
            w.Add(ddd::kKindPjlCommand, key++, record);
        key = 1;
        for (const auto& list : lists)
            w.Add(ddd::kKindValueArray, key++, list);
        return w.Build();
    }
};

namespace pjlt {
inline constexpr DWORD Cap(DWORD n) {
    return 1u << n;
}
inline modelgen::Str S(const char* text) {
    return modelgen::Str::Inline(text);
}
inline modelgen::Condition When(WORD ddmid, BYTE op, modelgen::Value value, BYTE connector) {
    return modelgen::Condition{modelgen::Term{op, ddmid, std::move(value)}, connector};
}
}  // namespace pjlt

// Friday, 29 March 2024, 14:05:09 local time.
inline constexpr SYSTEMTIME kJobTime = {2024, 3, 5, 29, 14, 5, 9, 0};

class PjlTest : public SettingsTest {
  protected:
    void SetUp() override {
        SettingsTest::SetUp();
        Pjl_SetStringCodeMode(0);
        plat::UseVirtualClock(kJobTime);
        plat::SetCurrentUser(u"alice");
        ASSERT_EQ(Ddm_FillDefaults(Model(), C(), P(), u"Office"), 1);
        job_.settings = C();
        job_.printerRecord = P();
        job_.documentName = u"Report.txt";
        job_.writeJobAttributes = 1;
    }
    void TearDown() override {
        Pjl_SetStringCodeMode(0);
        SettingsTest::TearDown();
    }

    // An operating system of the 9x family with code 0x101, which keeps the header in ANSI.
    static void Use9x() {
        plat::OsVersionFacts os;
        os.platformId = 1;
        os.major = 4;
        os.minor = 0;
        plat::SetOsVersion(os);
    }

    // The job's header on the model as its bytes, or "estimate <code>" / "error <code>".
    std::string Header(ModelHandle* model) {
        const int estimate = Pjl_EstimateHeaderSize(model->model, model->base);
        if (estimate < 0) return "estimate " + std::to_string(estimate);
        std::vector<char> buffer(static_cast<size_t>(estimate));
        const int written = Pjl_WriteJobHeader(model->model, model->base, &job_, buffer.data(),
                                               static_cast<DWORD>(buffer.size()));
        if (written < 0) return "error " + std::to_string(written);
        EXPECT_EQ(buffer[static_cast<size_t>(written)], 0) << "the header is terminated";
        return std::string(buffer.data(), static_cast<size_t>(written));
    }
    std::string Header() { return Header(Model()); }
    std::string Header(const HeaderModel& crafted) {
        const modelgen::Bytes bytes = crafted.Build();
        ModelPtr model = OpenInMemory(bytes);
        EXPECT_TRUE(model);
        return model ? Header(model.get()) : "no model";
    }

    // The start of every header of the fixture's job under a 9x system: UEL and comments.
    static std::string Start9x(const std::string& dname = "Report.txt") {
        return "\x1b%-12345X@PJL COMMENT DATE=03/29/2024\n@PJL COMMENT TIME=14:05:09\n" +
               (dname.empty() ? std::string() : "@PJL COMMENT DNAME=" + dname + "\n");
    }

    PjlJobContext job_{};
};
