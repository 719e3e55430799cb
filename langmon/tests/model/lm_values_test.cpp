// The "LM_" values of each build as the driver's reader takes them through the printer-data
// query: each answers in its reader's size with the size written, the text as UTF-16 in 512
// bytes, the input-tray table as long as the build's trays, and a silent printer with -1.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "lm_binary_status.h"
#include "lm_device_id.h"
#include "lm_model.h"
#include "lm_printer_data.h"
#include "model_suite.h"
#include "plat/clock.h"
#include "status_block.h"

namespace {

using namespace lm;

class LmValuesTest : public EachModel<LangmonStatusTest> {
  protected:
    void SetUp() override {
        EachModel::SetUp();
        // The values stay fresh for a second: the test's own pace must not age them.
        plat::UseVirtualClock(SYSTEMTIME{2024, 1, 3, 31, 9, 5, 7, 0});
        // A printer of this build's model with 128 MB, a duplex unit and a RAM disk, and every
        // tray of the model present.
        vqtest::Block block;
        block.b[9] = 4;  // 4 blocks of 32 MB
        for (uint32_t i = 0; i < Lm_Model().feederCount; ++i)
            block.Tray(i, 3, 0, 0, 0);
        block.b[36] = 0xF0 | 0x08;  // the trays' class flags and the RAM disk
        block.b[37] = 0x01;         // the duplex unit
        Lm_ApplyDeviceId(block.DeviceId().c_str(), context_);
    }
    struct Answer {
        BOOL ok;
        DWORD error;
        DWORD returned;
        std::vector<BYTE> bytes;
    };
    Answer Query(const char16_t* name, DWORD size) {
        Answer a{};
        a.bytes.assign(size + 8, 0xEE);
        a.returned = 0xBADBAD;
        SetLastError(0);
        a.ok = Lm_GetPrinterDataFromPort(context_, 0, name, nullptr, 0,
                                         size ? a.bytes.data() : nullptr, size, &a.returned);
        a.error = GetLastError();
        return a;
    }
    static uint32_t Word(const Answer& a, size_t at = 0) {
        uint32_t v = 0;
        memcpy(&v, a.bytes.data() + at, 4);
        return v;
    }
};

LM_EACH_MODEL(LmValuesTest);

TEST_P(LmValuesTest, EachValueAnswersInItsReadersSizeWithTheSizeWritten) {
    struct Case {
        const char16_t* name;
        DWORD size;
    } cases[] = {
        {u"LM_SysName", 512},         {u"LM_MemorySizeInKByte", 4},
        {u"LM_MemorySizeInMByte", 4}, {u"LM_RamDisk", 2},
        {u"LM_DuplexModule", 2},      {u"LM_InputTray", 4 + 32 * Lm_Model().feederCount},
    };
    for (const Case& k : cases) {
        const std::string label(k.name, k.name + std::char_traits<char16_t>::length(k.name));
        // Asked without room: the size first.
        Answer sized = Query(k.name, 0);
        EXPECT_FALSE(sized.ok) << label;
        EXPECT_EQ(sized.error, DWORD{ERROR_INSUFFICIENT_BUFFER}) << label;
        EXPECT_EQ(sized.returned, k.size) << label;
        // Asked with that room: the value, its size, and nothing written past it.
        Answer read = Query(k.name, k.size);
        EXPECT_FALSE(read.ok) << label;
        EXPECT_EQ(read.error, DWORD{ERROR_INVALID_PARAMETER}) << label;
        EXPECT_EQ(read.returned, k.size) << label;
        EXPECT_EQ(read.bytes[k.size], 0xEE) << label;
    }
}

TEST_P(LmValuesTest, TheValuesAreThePrintersOwn) {
    Answer name = Query(u"LM_SysName", 512);
    const char* supportedModel = Lm_Model().supportedModel;
    const std::u16string model(supportedModel, supportedModel + strlen(supportedModel));
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(name.bytes.data())), model);
    EXPECT_EQ(std::vector<BYTE>(name.bytes.begin() + 2 * model.size(), name.bytes.begin() + 512),
              std::vector<BYTE>(512 - 2 * model.size(), 0));
    EXPECT_EQ(Word(Query(u"LM_MemorySizeInMByte", 4)), 128u);
    EXPECT_EQ(Word(Query(u"LM_MemorySizeInKByte", 4)), 131072u);
    Answer duplex = Query(u"LM_DuplexModule", 4);
    EXPECT_EQ(duplex.returned, 2u);
    EXPECT_EQ(duplex.bytes[0], 1);
    EXPECT_EQ(duplex.bytes[1], 0);
    EXPECT_EQ(duplex.bytes[2], 0xEE);
    EXPECT_EQ(Query(u"LM_RamDisk", 2).bytes[0], 1);
    // Every tray of the model, numbered in order.
    Answer trays = Query(u"LM_InputTray", 4 + 32 * Lm_Model().feederCount);
    EXPECT_EQ(Word(trays), Lm_Model().feederCount);
    for (uint32_t i = 0; i < Lm_Model().feederCount; ++i)
        EXPECT_EQ(Word(trays, 4 + 32 * i), i + 1) << i;
    // A smaller buffer takes what fits, and the size says so.
    Answer part = Query(u"LM_InputTray", 36);
    EXPECT_EQ(part.returned, 36u);
    EXPECT_EQ(Word(part), Lm_Model().feederCount);
    EXPECT_EQ(part.bytes[36], 0xEE);
}

TEST_P(LmValuesTest, ANameThatOnlyBeginsLikeAValueIsNone) {
    Answer other = Query(u"LM_InputTrayX", 4);
    EXPECT_EQ(other.error, DWORD{ERROR_INVALID_PARAMETER});
    EXPECT_EQ(other.returned, 0xBADBADu);
    EXPECT_EQ(Word(other), 0xEEEEEEEEu);
}

TEST_P(LmValuesTest, ASilentPrinterAnswersEveryValueAsUnknown) {
    context_->state |= LMSTATE_NO_ANSWER;
    for (const char16_t* name : {u"LM_SysName", u"LM_RamDisk", u"LM_InputTray"}) {
        Answer a = Query(name, 4);
        EXPECT_EQ(a.error, DWORD{ERROR_INVALID_PARAMETER});
        EXPECT_EQ(Word(a), 0xFFFFFFFFu);
        EXPECT_EQ(a.returned, 4u);
    }
}

TEST_P(LmValuesTest, TheValuesAgeAfterASecond) {
    EXPECT_FALSE(Lm_IsLmDataStale(context_));
    plat::AdvanceClock(kLmDataStaleMs - 1);
    EXPECT_FALSE(Lm_IsLmDataStale(context_));
    plat::AdvanceClock(1);
    EXPECT_TRUE(Lm_IsLmDataStale(context_));
    // Values never read are stale.
    context_->valueTable[LMVALUE_GET_TIME].size = 0xFFFFFFFF;
    EXPECT_TRUE(Lm_IsLmDataStale(context_));
}

}  // namespace
