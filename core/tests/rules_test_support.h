// The sample model with its default settings (a United States machine: Letter, the automatic
// tray, output paper "Same as Paper Size"), a ChangeList, and the constraint engine asked the
// way the property sheets ask it. Scenario tables set a few settings, ask for one change and
// compare what the engine reports.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/rules/change_list.h"
#include "core/rules/constraint_engine.h"
#include "core/rules/rule_vocabulary.h"
#include "core/settings/feature_defaults.h"
#include "setting_ids.h"
#include "settings_test_support.h"

// A setting and the number it is set to, with its type.
struct Setting {
    WORD ddmid;
    WORD type;
    LONG value;
};

// What the engine reported for one change.
struct Report {
    int result = -1;
    WORD outcome = 0;
    WORD bits = 0;
    std::vector<WORD> kind7, kind8;
};
inline bool operator==(const Report& a, const Report& b) {
    return a.result == b.result && a.outcome == b.outcome && a.bits == b.bits &&
           a.kind7 == b.kind7 && a.kind8 == b.kind8;
}
inline std::ostream& operator<<(std::ostream& os, const Report& r) {
    const auto list = [&](const std::vector<WORD>& l) {
        os << "{";
        for (WORD n : l)
            os << " " << n;
        os << " }";
    };
    os << "result " << r.result << ", outcome " << r.outcome << ", bits 0x" << std::hex << r.bits
       << std::dec << ", kind 7 ";
    list(r.kind7);
    os << ", kind 8 ";
    list(r.kind8);
    return os;
}

// Only the stamps store would look at the printer handle, and it stands in for the store.
inline const HANDLE kAnyPrinter = reinterpret_cast<HANDLE>(1);

class RulesTest : public SettingsTest {
  protected:
    void SetUp() override {
        SettingsTest::SetUp();
        ASSERT_EQ(Ddm_FillDefaults(Model(), C(), P(), u"Office"), 1);
        list_ = Rule_AllocChangeList();
        ASSERT_NE(list_, nullptr);
    }
    void TearDown() override {
        Rule_FreeChangeList(list_);
        SettingsTest::TearDown();
    }

    RuleContext Context() { return RuleContext{Model(), C(), P()}; }

    void Set(const std::vector<Setting>& settings) {
        for (const Setting& s : settings)
            SetInt(s.ddmid, s.type, s.value);
    }

    // Asks for a change to a number; the value is passed in the width of its type.
    int Change(WORD ddmid, WORD type, LONG value, int mode = rules::kModeAll,
               int choice = rules::kRecordOfValue, WORD** out = nullptr,
               const WORD* restriction = nullptr) {
        ULONGLONG slot = 0;
        std::memcpy(&slot, &value, sizeof value);
        return Rule_ApplyChange(mode, kAnyPrinter, Model(), C(), P(), restriction, ddmid, type,
                                &slot, list_, out, choice);
    }
    // Asks about the stored value (a re-check).
    int Recheck(WORD ddmid, int mode = rules::kModeAll, WORD** out = nullptr) {
        return Rule_ApplyChange(mode, kAnyPrinter, Model(), C(), P(), nullptr, ddmid, 0, nullptr,
                                list_, out, rules::kRecordOfValue);
    }

    // A stored staple position needs the binding edge and orientation it is mapped through.
    void SetStaple(LONG position) {
        Set({{Raw(Ddmid{setting::kNupCount}), kDdmUint16, 1},
             {setting::kOrientation, kDdmInt16, 1},
             {setting::kStaple, kDdmUint16, position}});
    }

    Report Reported(int result) const {
        return Report{result, list_->outcome, list_->conflictBits,
                      std::vector<WORD>(list_->kind7, list_->kind7 + list_->kind7Count),
                      std::vector<WORD>(list_->kind8, list_->kind8 + list_->kind8Count)};
    }
    std::vector<WORD> Reevaluate() const {
        return std::vector<WORD>(list_->reevaluate, list_->reevaluate + list_->reevaluateCount);
    }

    ChangeList* list_ = nullptr;
};

// A 0-terminated out list as a vector, freeing the block.
inline std::vector<WORD> TakeOutList(WORD* out) {
    std::vector<WORD> ids;
    for (const WORD* p = out; p && *p; ++p)
        ids.push_back(*p);
    if (out) GlobalFree(out);
    return ids;
}
