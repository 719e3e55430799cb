// The tests of what depends on the printer model run in one program, each case once with each
// model's record chosen, as the deliverable's start chooses it; the cases are named by the
// deliverable that serves the model.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "lm_model.h"
#include "status_fixture.h"

inline constexpr const lm::LmModel* kBothModels[] = {&lm::kModel7480, &lm::kModel5260};

// The fixture `Base` with the record of the case's model chosen for the whole case, and
// vqlangmon's, the record of a program without a start, chosen again after it.
template <class Base>
class EachModel : public Base, public ::testing::WithParamInterface<const lm::LmModel*> {
  protected:
    void SetUp() override {
        lm::Lm_ChooseModel(*GetParam());
        Base::SetUp();
    }
    void TearDown() override {
        Base::TearDown();
        lm::Lm_ChooseModel(lm::kModel7480);
    }
    // Whether the case runs as vqlangmon, whose model is the Vellumo 7480.
    static bool Is7480() { return GetParam() == &lm::kModel7480; }
};

#define LM_EACH_MODEL(suite)                                                                \
    INSTANTIATE_TEST_SUITE_P(BothModels, suite, ::testing::ValuesIn(kBothModels),           \
                             [](const ::testing::TestParamInfo<const lm::LmModel*>& info) { \
                                 return std::string(info.param->deliverable);               \
                             })
