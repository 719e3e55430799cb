// vqpmc as its importers bind it: installed as "vqpmc.dll", loaded by the platform loader, the
// factories and CPmcString found by their decorated names and the library's own helpers hidden.
#include <gtest/gtest.h>

#include <windows.h>

#include "build_paths.h"
#include "machine_test.h"
#include "plat/library.h"
#include "pmc_asn_object_id.h"
#include "pmc_datagram_socket.h"
#include "pmc_log.h"

namespace {

using namespace NPmcResult;

// The code installs the built module, loads it as a client program would and works with it purely
// through addresses from GetProcAddress. It first checks which names can be found and which
// cannot, then calls a few of the functions to show that objects made inside the library work
// across its boundary. Names with decoration carry the parameter types, so a changed signature
// makes a name disappear just as a removed function does. Objects obtained from the module are
// destroyed before it is freed, because their code lies in it.
class VqpmcLoad : public MachineTest {};

TEST_F(VqpmcLoad, ExportsItsFactoriesByDecoratedName) {
    std::u16string path = std::u16string(plat::kDriverFolder) + u"vqpmc.dll";
    DWORD error = 0;
    // The module must be in place before the load below. A failure stops the test here and prints
    // the error number.
    ASSERT_TRUE(plat::InstallModule(VQPMC_FILE, path, &error)) << error;
    HMODULE module = LoadLibraryW(path.c_str());
    ASSERT_NE(module, nullptr) << GetLastError();

    // The decoration is that of the Itanium C++ ABI. For pmc_create_asn_value, "i", "j" and "PKc"
    // after the name stand for int, unsigned and const char*, so each overload needs its own
    // entry. The plain names have C linkage and say nothing of their parameters.
    for (const char* symbol : {
             "_Z20pmc_create_asn_valueN12NPmcAsnValue8EAsnTypeEPN10NPmcResult5ECodeE",
             "_Z20pmc_create_asn_valueiN12NPmcAsnValue8EAsnTypeEPN10NPmcResult5ECodeE",
             "_Z20pmc_create_asn_valuejN12NPmcAsnValue8EAsnTypeEPN10NPmcResult5ECodeE",
             "_Z20pmc_create_asn_valuePKcN12NPmcAsnValue8EAsnTypeEPN10NPmcResult5ECodeE",
             "_Z25pmc_create_asn_counter_64jjPN10NPmcResult5ECodeE",
             "_Z24pmc_create_asn_object_idPN10NPmcResult5ECodeE",
             "_Z24pmc_create_asn_object_idPKcPN10NPmcResult5ECodeE",
             "_ZN10CPmcString4nposE",
             "_ZN10CPmcString13m_pNullStringE",
             "_ZN10CPmcStringC1EPKc",
             "_ZNK10CPmcString4findEcj",
             "_ZNK10CPmcString10is_mbbleadEj",
             "_ZeqRK10CPmcStringPKc",
             "_Z17pmc_create_threadPP10IPmcThreadNS_4TypeE",
             "_Z31pmc_create_thread_with_runnableP12IPmcRunnablePP10IPmcThreadNS1_4TypeE",
             "_Z16pmc_load_libraryPKcN25NPmcLibrarySearchStrategy9EStrategyE",
             "_ZN10CPmcThread6createEP12IPmcRunnablePPS_N10IPmcThread4TypeE",
             "_ZN10CPmcThread11_initializeEP12IPmcRunnableN10IPmcThread4TypeE",
             "_ZTV10CPmcThread",
             "_ZN19CPmcCriticalSectionC1Ev",
             "_ZNK19CPmcCriticalSection4lockEv",
             "_ZN17CPmcReadWriteLock10write_lockEv",
             "_ZN13CPmcSemaphoreC1Eii",
             "_ZN13CPmcSemaphore3getEj",
             "pmc_get_log_manager",
             "pmc_get_log_session",
             "pmc_set_log_level",
             "pmc_set_log_header",
             "pmc_create_log_message",
             "pms_create_var_bind",
             "pms_create_var_bind_list",
             "pms_create_pdu",
             "pms_create_snmp_target",
             "pms_create_snmp_c_target",
             "pms_create_snmp_packet",
             "pms_create_snmp_packet_list",
             "pms_create_pdu_list",
             "pms_get_snmp_translator",
             "pms_create_raw_packet",
             "pms_create_snmp_request_session",
             "_Z28pms_create_snmp_trap_"
             "sessionN18IPmcNetworkAddress9EProtocolEtPN10NPmcResult5ECodeE",
             "_Z13pmc_log_writePKcN11NPmcLogging9ELogLevelES0_z",
             "_Z13pmc_log_writePKcN11NPmcLogging9ELogLevelEP14IPmcLogMessage",
             "_Z22pmc_create_net_addressN14NPmcNetAddress9EProtocolEPP14IPmcNetAddress",
             "_Z26pmc_create_network_addressPN10NPmcResult5ECodeE",
             "_Z48pmc_create_net_address_from_ipmc_network_"
             "addressPK18IPmcNetworkAddressPP14IPmcNetAddress",
             "_Z34pmc_create_data_gram_server_"
             "socketN14NPmcNetAddress9EProtocolEtPP18IPmcDataGramSocket",
         }) {
        // A missing name is noted and the loop goes on, so one run lists all that are missing.
        EXPECT_NE(GetProcAddress(module, symbol), nullptr) << symbol;
    }
    for (const char* internal : {"_Z13Pmc_NewBufferv", "_ZTV15CPmcAsnObjectID"})
        EXPECT_EQ(GetProcAddress(module, internal), nullptr) << internal;

    using CreateOid = IPmcAsnObjectID* (*)(const char*, ECode*);
    // The cast is unchecked, so the function type must repeat the signature in the name: PKc is
    // the const char*, and the pointer to ECode follows it.
    auto create = reinterpret_cast<CreateOid>(
        GetProcAddress(module, "_Z24pmc_create_asn_object_idPKcPN10NPmcResult5ECodeE"));
    ASSERT_NE(create, nullptr);
    // It starts as a failure, so the success below must have been written by the call.
    ECode code = kFailed;
    IPmcAsnObjectID* oid = create("1.3.6.1.2.1.1.2.0", &code);
    ASSERT_NE(oid, nullptr);
    EXPECT_EQ(code, kSuccess);
    // The answer speaks of the argument: the shorter identifier is the beginning of this one.
    EXPECT_EQ(oid->compare("1.3.6.1.2.1", &code), NPmcAsnObjectID::kOtherIsPrefix);
    // Positions count from 0. "1.3.6.1.2.1.1.2.0" has nine elements, so position 8 is the last,
    // the 0.
    EXPECT_EQ(oid->get_element(8, &code), 0u);
    // A trailing dot promises an element that is not there. The whole text is refused, and no
    // object is made from the part that could be read.
    EXPECT_EQ(create("1.3.6.1.2.1.1.2.0.", &code), nullptr);
    EXPECT_EQ(code, kInvalidArgument);
    oid->destroy();

    // The library's own log sessions exist from its load on.
    using GetManager = IPmcLogManager* (*)();
    // This name is not decorated, so nothing but this cast records the function's type.
    auto manager = reinterpret_cast<GetManager>(GetProcAddress(module, "pmc_get_log_manager"));
    ASSERT_NE(manager, nullptr);
    for (const char* name : {"socket", "snmp"}) {
        EXPECT_EQ(manager()->get_session_group(name, &code), nullptr);
        EXPECT_EQ(code, kFailed) << name;  // found, and no group
    }
    // No session of this name is made by the load. The different code tells an unknown name from a
    // session that is no group.
    EXPECT_EQ(manager()->get_session_group("RIR", &code), nullptr);
    EXPECT_EQ(code, kNotAvailable);

    // A socket through the library, which binds "wsock32" of its own accord.
    using CreateSocket = ECode (*)(NPmcNetAddress::EProtocol, IPmcDataGramSocket**);
    auto createSocket = reinterpret_cast<CreateSocket>(GetProcAddress(
        module,
        "_Z27pmc_create_data_gram_socketN14NPmcNetAddress9EProtocolEPP18IPmcDataGramSocket"));
    ASSERT_NE(createSocket, nullptr);
    IPmcDataGramSocket* socket = nullptr;
    ASSERT_EQ(createSocket(NPmcNetAddress::kUdpIp, &socket), kSuccess);
    // This factory takes no port, yet the socket has one already, so it is bound when it is handed
    // over.
    EXPECT_NE(socket->get_local_address()->get_port(), 0);
    // The socket's code lies in the module, so it has to go before FreeLibrary.
    socket->destroy();
    EXPECT_TRUE(FreeLibrary(module));
}

}  // namespace
