// vqadc installed in a fresh machine's driver folder beside the stand-in RIR and port-address
// libraries, loaded by name as the driver's device link loads it; the stand-ins' scripts are
// reached through the same modules vqadc loads.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <new>
#include <string>

#include "build_paths.h"
#include "machine_test.h"
#include "plat/blocked.h"
#include "plat/library.h"
#include "plat/script.h"
#include "plat/windows_script.h"
#include "test_rir.h"

class VudovaTest : public MachineTest {
  protected:
    using OpenFn = void* (*)(const char*, const char*);
    using CloseFn = int (*)(void*);
    using SetFn = int (*)(void*, const char*, const void*);
    using SelectFn = int (*)(void*, HWND, const char*, const char*, const char*);
    using BoolFn = int (*)(void*, const char*, uint16_t, uint16_t*);
    using IntFn = int (*)(void*, const char*, uint16_t, LONG*);
    using UIntFn = int (*)(void*, const char*, uint16_t, ULONG*);
    using StringFn = int (*)(void*, const char*, uint16_t, char*);

    void SetUp() override {
        MachineTest::SetUp();
        const std::u16string folder(plat::kDriverFolder);
        Install(VQADC_FILE, folder + u"vqadc.dll");
        Install(VQ_TEST_RIR, folder + u"vqpsw.dll");
        Install(VQ_TEST_RIR_NOCHECK, folder + u"rir_nocheck.dll");
        Install(VQ_TEST_RIR_NOINFO, folder + u"rir_noinfo.dll");
        Install(VQ_TEST_PORT, folder + u"vqport.dll");
        // The modules are installed before this load, and the export lookups below need the handle
        // it returns.
        adc_ = LoadLibraryW((folder + u"vqadc.dll").c_str());
        ASSERT_NE(adc_, nullptr) << GetLastError();
        rirModule_ = LoadLibraryW((folder + u"vqpsw.dll").c_str());
        portModule_ = LoadLibraryW((folder + u"vqport.dll").c_str());
        ASSERT_TRUE(rirModule_ && portModule_);
        rir_ = Reset(Entry<TestRirScript* (*)()>(rirModule_, "TestRir_Script")());
        port_ = Reset(Entry<TestPortScript* (*)()>(portModule_, "TestPort_Script")());
        open = Entry<OpenFn>(adc_, "VUDOVA_OpenDevice");
        close = Entry<CloseFn>(adc_, "VUDOVA_CloseDevice");
        set = Entry<SetFn>(adc_, "VUDOVA_SetAttribute");
        select = Entry<SelectFn>(adc_, "VUDOVA_SelectDevice");
        getBool = Entry<BoolFn>(adc_, "VUDOVA_GetValueBoolean");
        getInt = Entry<IntFn>(adc_, "VUDOVA_GetValueInteger");
        getUInt = Entry<UIntFn>(adc_, "VUDOVA_GetValueUInteger");
        getString = Entry<StringFn>(adc_, "VUDOVA_GetValueString");
        // Tests compare exact counts of message boxes and modal windows, so the records start
        // empty here.
        plat::ClearMessageBoxCalls();
        plat::ClearModalCalls();
    }
    void TearDown() override {
        // Closing comes first because it starts the thread that the wait below looks for; the
        // libraries are freed only after that wait.
        if (device_) close(device_);
        // The close thread lets the device go; nothing may be left running after the test.
        EXPECT_TRUE(plat::WaitForThreadsEnded(5000));
        // The script may hold references to locals of the finished test body, so it is dropped.
        plat::SetDialogScript(nullptr);
        if (portModule_) FreeLibrary(portModule_);
        if (rirModule_) FreeLibrary(rirModule_);
        if (adc_) FreeLibrary(adc_);
        MachineTest::TearDown();
    }

    template <class Script>
    static Script* Reset(Script* script) {
        script->~Script();
        return new (script) Script;
    }
    static void Install(const std::string& host, const std::u16string& path) {
        DWORD error = 0;
        ASSERT_TRUE(plat::InstallModule(host, path, &error)) << host << " " << error;
    }
    // A function that returns a value cannot use ASSERT, so a missing export is recorded with
    // EXPECT and comes back as null.
    template <class Fn>
    static Fn Entry(HMODULE module, const char* name) {
        auto proc = reinterpret_cast<Fn>(GetProcAddress(module, name));
        EXPECT_NE(proc, nullptr) << name;
        return proc;
    }

    void* Open(const char* rir = "vqpsw.dll") {
        device_ = open("vqport.dll", rir);
        EXPECT_NE(device_, nullptr);
        return device_;
    }
    int Select(const char* port = "IP_192.0.2.7") {
        return select(device_, nullptr, port, "Office", "1.3.6.1.4.1.9999");
    }
    // The buffer starts zeroed, so a read that fails without writing yields an empty string; check
    // last to tell that from an empty value.
    std::string String(const char* name, uint16_t index = 0) {
        char out[256] = {};
        last = getString(device_, name, index, out);
        return out;
    }
    void SetText(const char* name, const char* text) { ASSERT_EQ(set(device_, name, text), 0); }
    // Passes four bytes even to attributes that read two: 3 is stored as 03 00 00 00, and its
    // first two bytes still read as 3.
    void SetNumber(const char* name, uint32_t value) { ASSERT_EQ(set(device_, name, &value), 0); }

    OpenFn open = nullptr;
    CloseFn close = nullptr;
    SetFn set = nullptr;
    SelectFn select = nullptr;
    BoolFn getBool = nullptr;
    IntFn getInt = nullptr;
    UIntFn getUInt = nullptr;
    StringFn getString = nullptr;
    int last = 0;
    HMODULE adc_ = nullptr;
    HMODULE rirModule_ = nullptr;
    HMODULE portModule_ = nullptr;
    TestRirScript* rir_ = nullptr;
    TestPortScript* port_ = nullptr;
    void* device_ = nullptr;
};

// A progress dialog's user waits for the worker's answer: the next messages of the dialog's
// thread are run, blocking, until the result has arrived.
inline void AwaitWorker() {
    MSG msg;
    // WM_QUIT returns 0 and an error returns -1, and both end the loop.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        // The test comes after the dispatch, so the dialog has handled its result message before
        // this returns.
        if (msg.message == WM_USER + 1) return;
    }
}
