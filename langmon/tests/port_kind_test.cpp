// The classification of ports at OpenPortEx: by name, by the spooler's port list and by the
// registry, on systems before and after Vista.
#include <gtest/gtest.h>

#include <windows.h>

#include "inner_fixture.h"
#include "lm_port_kind.h"
#include "plat/machine.h"
#include "plat/print_monitor.h"

namespace {

using PortKindTest = LangmonInnerTest;
using namespace lm;

// RegCreateKeyExW also makes the missing parent keys, so one call sets up a whole path. A failed
// ASSERT_EQ leaves only this helper: the calling test is marked failed but runs on.
void CreateKey(const std::u16string& path) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              0);
    RegCloseKey(key);
}

// The caller picks the registry type, so this stores numbers and strings too. `size` counts bytes,
// and a value already under that name is replaced.
void SetBinary(const std::u16string& path, const char16_t* name, const void* data, DWORD size,
               DWORD type) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              0);
    ASSERT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size), 0);
    RegCloseKey(key);
}

// Ends in a backslash, so a monitor's name can be appended directly.
const std::u16string kMonitors = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\";

// Classifies through a fresh context each time, so no kind carries over between calls. The kind is
// copied out before the context is freed. 0xDEAD matches no expected kind, so a failed creation
// shows up as a mismatch.
uint32_t KindOf(LangmonInnerTest*, const char16_t* port) {
    LmPortContext* c = Lm_CreatePortContext(port, nullptr);
    if (!c) return 0xDEAD;
    Lm_ClassifyPort(c);
    uint32_t kind = c->kind;
    Lm_FreePortContext(c);
    return kind;
}

}  // namespace

TEST_F(PortKindTest, NamesAloneDecideUsbLptComAndShares) {
    Start();
    struct Case {
        const char16_t* name;
        uint32_t kind;
    };
    // 0x21 is the kind of a name that fits no form. USB needs three digits from 001 to 128, LPT
    // and COM a number that is not 0, and a share exactly a server and one name after it.
    const Case cases[] = {
        {u"USB001", 0x07},
        {u"USB128", 0x07},
        {u"usb005", 0x07},
        {u"USB129", 0x21},
        {u"USB000", 0x21},
        {u"USBx", 0x21},
        {u"USB1", 0x21},
        {u"QTUSB", 0x07},
        {u"qtusbPrinter", 0x07},
        {u"LPT1:", 0x07},
        {u"lpt9", 0x07},
        {u"LPT0", 0x21},
        {u"LPT", 0x21},
        {u"COM1:", 0x11},
        {u"COM10", 0x11},
        {u"COM0", 0x21},
        {u"\\\\server\\printer", 0x41},
        {u"\\\\server\\a\\b", 0x21},
        {u"\\\\server", 0x21},
        {u"FILE:", 0x21},
        {u"nexx:", 0x21},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KindOf(this, c.name), c.kind) << plat::ToUtf8(c.name);
}

TEST_F(PortKindTest, TcpPortsComeFromTheSpoolerFromVistaOnAndFromTheRegistryBefore) {
    ASSERT_EQ(plat::AddSpoolerPort({u"IP_10.0.0.5", u"tcpmon.dll", u"", 3, u"10.0.0.5"}), 0u);
    ASSERT_EQ(plat::AddSpoolerPort({u"IP_10.0.0.6", u"Other Monitor", u"", 3, u""}), 0u);
    // These two exist in the registry only, the two above in the spooler's list only, so each
    // result shows which source was asked.
    CreateKey(kMonitors + u"Standard TCP/IP Port\\Ports\\IP_10.0.0.7");
    CreateKey(kMonitors + u"QT TCP/IP DPU Port\\Ports\\DPU_1");
    Start(6, 1);
    EXPECT_EQ(KindOf(this, u"IP_10.0.0.5"), 0x105u);
    EXPECT_EQ(KindOf(this, u"ip_10.0.0.5"), 0x21u);  // the port name compares with case
    EXPECT_EQ(KindOf(this, u"IP_10.0.0.6"), 0x21u);
    EXPECT_EQ(KindOf(this, u"IP_10.0.0.7"), 0x21u);
    // The DPU port is found in the registry even on 6.1, where the standard TCP/IP key is passed
    // over.
    EXPECT_EQ(KindOf(this, u"DPU_1"), 0x85u);
    // The module is detached and attached again before it starts as 5.1; the ports and keys set
    // above stay in place.
    Lm_ProcessDetach();
    Lm_ProcessAttach();
    Start(5, 1);
    EXPECT_EQ(KindOf(this, u"IP_10.0.0.7"), 0x105u);
    EXPECT_EQ(KindOf(this, u"IP_10.0.0.5"), 0x21u);
}

TEST_F(PortKindTest, BeforeVistaTheSpoolersPortTypeConfirmsUsbAndLpt) {
    // The type that confirms differs by name: USB passes with 0 and fails with PORT_TYPE_WRITE,
    // while LPT passes with PORT_TYPE_WRITE and fails with 3.
    ASSERT_EQ(plat::AddSpoolerPort({u"USB001", u"USB Monitor", u"", 0, u""}), 0u);
    ASSERT_EQ(plat::AddSpoolerPort({u"USB002", u"USB Monitor", u"", PORT_TYPE_WRITE, u""}), 0u);
    ASSERT_EQ(plat::AddSpoolerPort({u"LPT1:", u"Local Port", u"", PORT_TYPE_WRITE, u""}), 0u);
    ASSERT_EQ(plat::AddSpoolerPort({u"LPT2:", u"Local Port", u"", 3, u""}), 0u);
    Start(5, 1);
    EXPECT_EQ(KindOf(this, u"USB001"), 0x07u);
    EXPECT_EQ(KindOf(this, u"USB002"), 0x21u);
    EXPECT_EQ(KindOf(this, u"USB003"), 0x07u);  // a port not listed passes
    EXPECT_EQ(KindOf(this, u"LPT1:"), 0x07u);
    EXPECT_EQ(KindOf(this, u"LPT2:"), 0x21u);
    // An enumeration that keeps failing fails the test; one failure is tried again.
    plat::FailEnumPorts(ERROR_NOT_ENOUGH_MEMORY, 1);
    EXPECT_EQ(KindOf(this, u"USB001"), 0x07u);
    plat::FailEnumPorts(ERROR_NOT_ENOUGH_MEMORY, 100);
    // A list that can't be read is not treated like a port missing from it: USB003 passed above,
    // but here even the listed USB001 is refused.
    EXPECT_EQ(KindOf(this, u"USB001"), 0x21u);
}

TEST_F(PortKindTest, AnLptPortIsShareOneWayOrBidirectional) {
    Start();
    // The connection is set without the colon and found for the port name with it.
    plat::SetDeviceConnection(u"LPT2", u"\\\\server\\printer");
    EXPECT_EQ(KindOf(this, u"LPT2:"), 0x41u);
    DWORD oneWay = 1;
    // The value is named after the port, colon included. 1 gives 0x03 and 2 gives 0x07, which
    // differ only in bit 0x04.
    SetBinary(kMonitors + u"LM", u"LPT3:", &oneWay, 4, REG_DWORD);
    EXPECT_EQ(KindOf(this, u"LPT3:"), 0x03u);
    DWORD two = 2;
    SetBinary(kMonitors + u"LM", u"LPT4:", &two, 4, REG_DWORD);
    EXPECT_EQ(KindOf(this, u"LPT4:"), 0x07u);
}

TEST_F(PortKindTest, OnAPc98KeyboardTheHardwareDescriptionDecidesTheDirection) {
    Start();
    plat::SetKeyboardType(7, 0xD01);
    EXPECT_EQ(KindOf(this, u"LPT1:"), 0x03u);  // no hardware description
    const std::u16string controller =
        u"HARDWARE\\DESCRIPTION\\System\\MultifunctionAdapter\\0\\ParallelController\\0";
    // Nine characters and the terminator, two bytes each, make 20.
    SetBinary(controller, u"Identifier", u"PARALLEL1", 20, REG_SZ);
    // A full resource descriptor: interface, bus, version, revision, count 2, then a memory
    // range and a port at 0x378.
    BYTE data[48] = {};
    // The count is at offset 12 and the 16-byte descriptors follow from 16, so two of them end at
    // 48. The port comes second, so the scan has to go past the memory range.
    data[12] = 2;
    data[16] = 3;  // memory
    data[32] = 1, data[33] = 1, data[34] = 1;
    data[36] = 0x78, data[37] = 0x03;
    SetBinary(controller, u"Configuration Data", data, sizeof data, 9);
    EXPECT_EQ(KindOf(this, u"LPT1:"), 0x07u);
    EXPECT_EQ(KindOf(this, u"LPT2:"), 0x03u);  // PARALLEL2 is not described
    data[37] = 0;                              // base 0x78: below 256
    SetBinary(controller, u"Configuration Data", data, sizeof data, 9);
    EXPECT_EQ(KindOf(this, u"LPT1:"), 0x03u);
}

TEST_F(PortKindTest, TheConfigurationReaderStaysInsideTheValue) {
    BYTE data[32] = {};
    // 200 descriptors would need 16 + 200 * 16 = 3216 bytes; the 32 here hold just one.
    data[12] = 200;  // more descriptors than the value holds
    data[16] = 1, data[17] = 1, data[18] = 1;
    // The second byte of the start address at offset 20, which makes the base 0x300, or 768.
    data[21] = 0x03;
    EXPECT_TRUE(Lm_ConfigurationHasHighPort(data, 32));
    // One byte short, the only descriptor is incomplete and does not count.
    EXPECT_FALSE(Lm_ConfigurationHasHighPort(data, 31));
    data[16] = 3;
    EXPECT_FALSE(Lm_ConfigurationHasHighPort(data, 32));
    // Ten bytes end before the count at offset 12.
    EXPECT_FALSE(Lm_ConfigurationHasHighPort(data, 10));
}
