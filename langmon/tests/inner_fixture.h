// The inner parts, as vqlangmon runs them, over a fresh machine: the monitor's heap and locks as a
// load makes them, and the monitor initialised as the spooler does it.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "lm_entry.h"
#include "lm_monitor.h"
#include "lm_status_vars.h"
#include "machine_test.h"
#include "plat/facts.h"
#include "plat/print_monitor.h"

class LangmonInnerTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        lm::Lm_ProcessAttach();
    }
    void TearDown() override {
        lm::Lm_ProcessDetach();
        init_.reset();
        MachineTest::TearDown();
    }
    // The SNMP community the monitor asks with.
    static void SetCommunity(const std::string& community) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE,
                                  u"SOFTWARE\\Quoratek\\Quillsentinel-AP\\Language Monitor", 0,
                                  nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  0);
        std::u16string wide(community.begin(), community.end());
        RegSetValueExW(key, u"SnmpCommunity", 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(wide.c_str()),
                       static_cast<DWORD>((wide.size() + 1) * 2));
        RegCloseKey(key);
    }
    // A status variable's value as the words it holds; empty when it has none.
    static std::vector<uint32_t> StatusWords(lm::LmPortContext* c, const char* name) {
        lm::LmStatusVariable* r = lm::Lm_FindStatusVariable(name, c->statusVariables, c);
        if (!r || !r->data) return {};
        std::vector<uint32_t> words(lm::Lm_StatusVariableSize(r) / 4);
        std::memcpy(words.data(), r->data, words.size() * 4);
        return words;
    }
    // Initialises the monitor on a system of the given version (Windows 7 by default).
    void Start(DWORD major = 6, DWORD minor = 1) {
        plat::OsVersionFacts version;
        version.major = major;
        version.minor = minor;
        plat::SetOsVersion(version);
        init_ = std::make_unique<plat::MonitorInit>(u"LM");
        table_ = lm::Lm_InitializePrintMonitor2(init_->get(), &monitor_);
        ASSERT_NE(table_, nullptr);
    }
    // A context listed as OpenPortEx lists it, over the scripted port monitor.
    lm::LmPortContext* OpenContext(const char16_t* port) {
        lm::LmPortContext* c = lm::Lm_CreatePortContext(port, u"Office");
        if (!c) return nullptr;
        c->underlying = *plat::ScriptedPortMonitor();
        c->underlying.pfnOpenPort(plat::ScriptedPortMonitorHandle(), const_cast<LPWSTR>(port),
                                  &c->underlyingPort);
        lm::Lm_ClassifyPort(c);
        return c;
    }

    std::unique_ptr<plat::MonitorInit> init_;
    // The monitor's entries and handle, as the spooler holds them after Start.
    MONITOR2* table_ = nullptr;
    HANDLE monitor_ = nullptr;
};
