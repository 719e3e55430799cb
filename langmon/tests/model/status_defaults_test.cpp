// What the status refresh does per build: the device ID's model key finds this build's model and
// refuses the other's, and a silent printer's PrinterBinConfig is this build's default table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "lm_model.h"
#include "lm_refresh.h"
#include "model_suite.h"

namespace {

using namespace lm;

class StatusDefaultsTest : public EachModel<LangmonStatusTest> {};
LM_EACH_MODEL(StatusDefaultsTest);

TEST_P(StatusDefaultsTest, TheDeviceIdsModelKeyFindsThisBuildsModelOnly) {
    const char* ownModel = Is7480() ? "Z901q for Vellumo 7480" : "Z901q for Vellumo 5260";
    const char* otherModel = Is7480() ? "Z901q for Vellumo 5260" : "Z901q for Vellumo 7480";
    const uint64_t ownMask = Is7480() ? 0x1 : 0x2;
    std::string own = std::string("MFG:Quoratek;MDL:") + ownModel + ";";
    std::string other = std::string("MFG:Quoratek;MODEL:") + otherModel + ";";
    EXPECT_TRUE(Lm_CheckSupportedModel(context_, own.c_str()));
    EXPECT_EQ(context_->modelMask, ownMask);
    EXPECT_FALSE(Lm_CheckSupportedModel(context_, other.c_str()));
    EXPECT_EQ(context_->modelMask, 0u);
}

TEST_P(StatusDefaultsTest, ASilentPrintersBinConfigurationIsTheBuildsDefaultTable) {
    context_->state |= LMSTATE_NO_ANSWER;
    Lm_ResetDisplayVariables(context_, false);
    std::string bins = Bytes("PrinterBinConfig");
    // vqlangmon: the bypass and four trays of class 3; vqlangmon2: three trays, the first of
    // class 1.
    std::string expected = Is7480()
                               ? std::string("\x05\0\0\0", 4) +
                                     std::string("\xD1\x07\xD1\x07\xFF\xFF\xFF\0\0\0\0\0", 12) +
                                     std::string("\x01\0\x03\0\x09\0\xF9\0\0\0\0\0", 12) +
                                     std::string("\x02\0\x03\0\x09\0\xF9\0\0\0\0\0", 12) +
                                     std::string("\x03\0\x03\0\x09\0\xF9\0\0\0\0\0", 12) +
                                     std::string("\x04\0\x03\0\x09\0\xF9\0\0\0\0\0", 12)
                               : std::string("\x04\0\0\0", 4) +
                                     std::string("\xD1\x07\xD1\x07\xFF\xFF\xFF\0\0\0\0\0", 12) +
                                     std::string("\x01\0\x01\0\x09\0\xF9\0\0\0\0\0", 12) +
                                     std::string("\x02\0\x03\0\x09\0\xF9\0\0\0\0\0", 12) +
                                     std::string("\x03\0\x03\0\x09\0\xF9\0\0\0\0\0", 12);
    EXPECT_EQ(bins, expected);
    EXPECT_EQ(Number("IconState"), 0xFFFFFFFFu);
}

}  // namespace
