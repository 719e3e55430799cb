// COM creation over the test registry: present, absent, refusing the interface, blocking until
// released, and the per-thread initialisation the driver's probe thread relies on.
#include <atomic>
#include <thread>

#include <windows.h>

#include "machine_test.h"
#include "plat/machine.h"
#include "plat/script.h"

namespace {

// Classes are registered by kind in the test registry, and the tests then create objects through
// the ordinary CoCreateInstance, checking the result, the out pointer and the count of live
// objects. The fixture initialises COM on the test's own thread alone, so a test that creates on
// another thread initialises it there first, unless the lack of it is the point. The blocking
// tests park a second thread inside the creation, wait until it is counted as blocked, let it go
// by a release or a reset, and only then join it.
const CLSID kClass = {0xF2A5AEC9, 0x686E, 0x4C95, {0xBD, 0x6D, 0xDD, 0x58, 0xDD, 0x40, 0xE3, 0xA7}};
const IID kInterface = {
    0xF8CEAD2F, 0xBF3E, 0x4DA0, {0xA9, 0x61, 0x29, 0x74, 0x14, 0xCF, 0xCA, 0x4C}};
constexpr DWORD kContext = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;

class Com : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
    }
    void TearDown() override {
        CoUninitialize();
        MachineTest::TearDown();
    }
};

TEST_F(Com, CreationAnswersByTheClassKind) {
    const CLSID other = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    plat::RegisterComClass(kClass, {plat::ComClassKind::Present, {kInterface}, {}});
    plat::RegisterComClass(other, {plat::ComClassKind::RefusesInterface, {kInterface}, {}});
    const CLSID absent = {9, 9, 9, {9}};
    struct Case {
        const CLSID* clsid;
        HRESULT hr;
    } cases[] = {{&kClass, S_OK}, {&other, E_NOINTERFACE}, {&absent, REGDB_E_CLASSNOTREG}};
    for (const auto& c : cases) {
        // Starts non-null, so a failed creation passes only if it clears the pointer itself.
        void* object = reinterpret_cast<void*>(1);
        EXPECT_EQ(CoCreateInstance(*c.clsid, nullptr, kContext, kInterface, &object), c.hr);
        EXPECT_EQ(object != nullptr, c.hr == S_OK);
        if (object) {
            // A count of zero shows that the caller held the sole reference.
            EXPECT_EQ(static_cast<IUnknown*>(object)->Release(), 0u);
        }
    }
    EXPECT_EQ(plat::LiveComObjects(), 0);
    void* unknown = nullptr;
    // The class refuses kInterface but still gives IUnknown, so the refusal concerns the
    // interface, not the class.
    ASSERT_EQ(CoCreateInstance(other, nullptr, kContext, IID_IUnknown, &unknown), S_OK);
    static_cast<IUnknown*>(unknown)->Release();
    plat::UnregisterComClass(kClass);
    EXPECT_EQ(CoCreateInstance(kClass, nullptr, kContext, kInterface, &unknown),
              REGDB_E_CLASSNOTREG);
}

TEST_F(Com, ATestFactoryMakesTheObject) {
    // Lives on the stack, so Release only counts and never deletes.
    struct Tool : IUnknown {
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
            if (iid != kInterface && iid != IID_IUnknown) return E_NOINTERFACE;
            *out = this;
            AddRef();
            return S_OK;
        }
        ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
        ULONG STDMETHODCALLTYPE Release() override { return --refs; }
        ULONG refs = 0;
    } tool;
    // The factory hands over a reference of its own. Whatever creation adds for the caller must be
    // balanced by dropping that one, or refs would be 2 below instead of 1.
    plat::RegisterComClass(kClass, {plat::ComClassKind::Present, {}, [&]() -> IUnknown* {
                                        tool.AddRef();
                                        return &tool;
                                    }});
    void* object = nullptr;
    ASSERT_EQ(CoCreateInstance(kClass, nullptr, kContext, kInterface, &object), S_OK);
    EXPECT_EQ(object, &tool);
    EXPECT_EQ(tool.refs, 1u);  // the caller's reference only
    static_cast<IUnknown*>(object)->Release();
}

TEST_F(Com, InitialisationIsCountedPerThread) {
    // S_FALSE still counts and needs the CoUninitialize below; the refused change of mode does not
    // count and gets none.
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
    CoUninitialize();
    plat::RegisterComClass(kClass, {});
    HRESULT onOtherThread = S_OK;
    // A new thread starts uninitialised, whatever the test's thread has done. The join orders its
    // write of the result before the read.
    std::thread([&] {
        void* object = reinterpret_cast<void*>(1);
        onOtherThread = CoCreateInstance(kClass, nullptr, kContext, IID_IUnknown, &object);
        EXPECT_EQ(object, nullptr);
    }).join();
    EXPECT_EQ(onOtherThread, CO_E_NOTINITIALIZED);
    void* block = CoTaskMemAlloc(16);
    ASSERT_NE(block, nullptr);
    CoTaskMemFree(block);
}

TEST_F(Com, ABlockingClassHoldsTheCallerUntilReleased) {
    plat::RegisterComClass(kClass, {plat::ComClassKind::Blocking, {kInterface}, {}});
    std::atomic<HRESULT> result{E_FAIL};
    std::atomic<bool> done{false};
    std::thread caller([&] {
        CoInitialize(nullptr);
        void* object = nullptr;
        result = CoCreateInstance(kClass, nullptr, kContext, kInterface, &object);
        if (object) static_cast<IUnknown*>(object)->Release();
        CoUninitialize();
        done = true;
    });
    // Without this wait, a false `done` could merely mean that the thread had not yet reached the
    // creation.
    ASSERT_TRUE(plat::WaitForBlockedComCreations(1, 10000));
    EXPECT_FALSE(done);
    plat::ReleaseBlockedComCreations();
    caller.join();
    EXPECT_EQ(result, S_OK);
    EXPECT_EQ(plat::LiveComObjects(), 0);
}

TEST_F(Com, AResetEndsABlockedCreation) {
    plat::RegisterComClass(kClass, {plat::ComClassKind::Blocking, {}, {}});
    // Starts as success, so the expected error can only come from the call.
    std::atomic<HRESULT> result{S_OK};
    std::thread caller([&] {
        CoInitialize(nullptr);
        void* object = nullptr;
        result = CoCreateInstance(kClass, nullptr, kContext, IID_IUnknown, &object);
        CoUninitialize();
    });
    ASSERT_TRUE(plat::WaitForBlockedComCreations(1, 10000));
    // Must precede the join, since the caller is still held inside the creation. The registration
    // goes too, hence the answer of an unregistered class.
    plat::ResetAll();
    caller.join();
    EXPECT_EQ(result, REGDB_E_CLASSNOTREG);
}

}  // namespace
