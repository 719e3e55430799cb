// The var binds decoded from one message share one allocation with their identifiers and values,
// yet each object may travel: those of one message destroyed on several threads at once leave
// the allocation whole until the last of them goes (this program also runs under
// ThreadSanitizer).
#include <gtest/gtest.h>

#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "snmp_test_support.h"

namespace {

using namespace pmctest;

TEST(DecodedVarBindThreads, ObjectsOfOneMessageGoOnSeveralThreadsAtOnce) {
    constexpr int kVarBinds = 8;
    constexpr int kTravelling = 4;
    Bytes varBinds;
    for (int i = 0; i < kVarBinds; ++i)
        varBinds = Cat({varBinds, VarBind(SysOid(static_cast<std::uint8_t>(i + 1)), Int(i))});
    const Bytes message = Message(1, "public", Pdu(NPmcPdu::kResponseTag, 7, 0, 0, varBinds));
    for (int round = 0; round < 20; ++round) {
        Own<IPmcPdu> pdu(pms_create_pdu(nullptr));
        auto target = Target(NPmcSnmpTarget::kUnset, nullptr);
        auto raw = RawOf(message);
        ASSERT_EQ(pms_get_snmp_translator()->decode(raw.get(), pdu.get(), target.get(), 0),
                  NPmcResult::kSuccess);
        std::vector<IPmcAsnObjectID*> oids;
        std::vector<IPmcAsnValue*> values;
        for (int i = 0; i < kTravelling; ++i) {
            IPmcAsnObjectID* oid = nullptr;
            IPmcAsnValue* value = nullptr;
            pdu->get_var_bind_list()->get_at(static_cast<unsigned>(i))->detach(&oid, &value);
            oids.push_back(oid);
            values.push_back(value);
        }
        std::vector<std::string> texts;
        std::vector<LONG> numbers;
        std::latch start(3);
        std::thread oidThread([&] {
            start.arrive_and_wait();
            for (IPmcAsnObjectID* oid : oids) {
                texts.push_back(OidText(oid));
                oid->destroy();
            }
        });
        std::thread valueThread([&] {
            start.arrive_and_wait();
            for (IPmcAsnValue* value : values) {
                numbers.push_back(value->get_long(nullptr));
                value->destroy();
            }
        });
        start.arrive_and_wait();
        pdu.reset();  // the list with the var binds, emptied or whole
        oidThread.join();
        valueThread.join();
        ASSERT_EQ(texts.size(), static_cast<std::size_t>(kTravelling));
        for (int i = 0; i < kTravelling; ++i) {
            EXPECT_EQ(texts[i], "1.3.6.1.2.1.1." + std::to_string(i + 1) + ".0");
            EXPECT_EQ(numbers[i], i);
        }
    }
}

}  // namespace
