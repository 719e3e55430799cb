// The probe for the job-owner component over the layer's COM classes: asked only for models
// with capability bit 43, answered within the time-out, and never by the renderer's core.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <semaphore>

#include <windows.h>

#include "core/services/com_probe.h"
#include "library_flavour.h"
#include "machine_test.h"
#include "plat/clock.h"
#include "plat/script.h"

namespace {

// A model's capability words, with bit 43 (bit 11 of the second word) or without.
struct Capabilities {
    DWORD words[2];
};
Capabilities WithJobOwnerBit(bool set) {
    return {{0u, set ? 1u << 11 : 0u}};
}

// A component object that tells when it has been let go.
class Component final : public IUnknown {
  public:
    explicit Component(std::binary_semaphore* released) : released_(released) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        *object = nullptr;
        if (iid != IID_IUnknown && iid != kJobOwnerToolInterface) return E_NOINTERFACE;
        AddRef();
        *object = this;
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refs_;
        if (left == 0) {
            released_->release();
            delete this;
        }
        return left;
    }

  private:
    ~Component() = default;
    std::atomic<ULONG> refs_{1};
    std::binary_semaphore* released_;
};

class ComProbe : public MachineTest {};

TEST_F(ComProbe, AnswersByCapabilityAndClass) {
    enum class Registered { None, Present, RefusesInterface };
    const struct {
        bool bit43;
        Registered registered;
        int present;
    } cases[] = {
        {false, Registered::Present, 0},
        {true, Registered::Present, 1},
        {true, Registered::None, 0},
        {true, Registered::RefusesInterface, 0},
        {false, Registered::RefusesInterface, 0},
    };
    for (const flavour::Record* library : kBothLibraries) {
        const AsLibrary as(*library);
        for (const auto& c : cases) {
            plat::UnregisterComClass(kJobOwnerToolClass);
            if (c.registered != Registered::None) {
                plat::RegisterComClass(
                    kJobOwnerToolClass,
                    {c.registered == Registered::Present ? plat::ComClassKind::Present
                                                         : plat::ComClassKind::RefusesInterface,
                     {kJobOwnerToolInterface},
                     {}});
            }
            const Capabilities model = WithJobOwnerBit(c.bit43);
            int present = -1;
            ASSERT_EQ(Sys_ProbeComClass(model.words, &present), 1);
            // The renderer never asks.
            EXPECT_EQ(present, library->probesJobOwnerTool ? c.present : 0)
                << LibraryName(*library) << " " << c.bit43 << static_cast<int>(c.registered);
            EXPECT_EQ(plat::LiveComObjects(), 0);
        }
    }
    const Capabilities model = WithJobOwnerBit(true);
    int present = 0;
    EXPECT_EQ(Sys_ProbeComClass(nullptr, &present), 0);
    EXPECT_EQ(Sys_ProbeComClass(model.words, nullptr), 0);
}

TEST_F(ComProbe, AHangingCreationTimesOutAndItsLateAnswerGoesNowhere) {
    std::binary_semaphore released{0};
    plat::RegisterComClass(kJobOwnerToolClass, {plat::ComClassKind::Blocking,
                                                {kJobOwnerToolInterface},
                                                [&] { return new Component(&released); }});
    plat::UseVirtualClock(SYSTEMTIME{2024, 5, 0, 6, 9, 0, 0, 0});
    const Capabilities model = WithJobOwnerBit(true);
    const ULONGLONG start = GetTickCount64();
    // The caller's flag lives on the heap and is gone before the worker answers: a late write
    // into it would be a use after free.
    auto present = std::make_unique<int>(-1);
    ASSERT_EQ(Sys_ProbeComClass(model.words, present.get()), 1);
    EXPECT_EQ(*present, 0);
    EXPECT_EQ(GetTickCount64() - start, kComProbeTimeoutMs);
    present.reset();

    ASSERT_TRUE(plat::WaitForBlockedComCreations(1, 10000));
    plat::ReleaseBlockedComCreations();
    // The worker makes the object, finds nobody waiting for it and lets it go.
    EXPECT_TRUE(released.try_acquire_for(std::chrono::seconds(10)));
}

}  // namespace
