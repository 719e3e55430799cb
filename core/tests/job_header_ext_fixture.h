// A job-header test whose machine has the driver library's module in the driver folder and,
// when a case wants it, the stand-in extension library there under the name the model gives.
// The test keeps its own reference on the stand-in so that its log and behaviour survive the
// header's load and free.
#pragma once

#include <string>

#include "build_paths.h"
#include "core/services/sys_locks.h"
#include "pjl_fixture.h"
#include "plat/library.h"

class HeaderExtensionTest : public PjlTest {
  protected:
    static constexpr const char* kName = "DHEXT.DLL";

    void SetUp() override {
        PjlTest::SetUp();
        DWORD error = 0;
        const std::u16string own = Driver(u"vqdriver.dll");
        ASSERT_TRUE(
            plat::InstallModule(std::string(VQ_LIBRARY_DIR) + "/" + VQ_OWN_STRINGS, own, &error))
            << error;
        module_ = LoadLibraryExW(own.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(module_, nullptr);
        Sys_SetModuleHandle(module_);
        Use9x();  // ANSI headers without the job-mode line
    }
    void TearDown() override {
        if (standIn_) FreeLibrary(standIn_);
        Sys_SetModuleHandle(nullptr);
        if (module_) FreeLibrary(module_);
        PjlTest::TearDown();
    }

    static std::u16string Driver(const std::u16string& name) {
        return std::u16string(plat::kDriverFolder) + name;
    }
    // Installs a stand-in build under `name` in the driver folder and holds it.
    void InstallExtension(const char* hostFile = VQ_DHEXT_STAND_IN, const char* name = kName) {
        DWORD error = 0;
        const std::u16string path = Driver(plat::FromUtf8(name));
        ASSERT_TRUE(plat::InstallModule(hostFile, path, &error)) << error;
        if (standIn_) FreeLibrary(standIn_);
        standIn_ = LoadLibraryW(path.c_str());
        ASSERT_NE(standIn_, nullptr);
        Call<void (*)()>("DhStandIn_Reset")();
    }
    template <class F>
    F Call(const char* name) {
        return reinterpret_cast<F>(GetProcAddress(standIn_, name));
    }
    // 0 answer, 1 fail, 2 no terminator, 3 a line break in the answer.
    void Behave(const char* entry, int behaviour) {
        Call<void (*)(const char*, int)>("DhStandIn_SetBehaviour")(entry, behaviour);
    }
    std::string Log() { return standIn_ ? Call<const char* (*)()>("DhStandIn_Log")() : ""; }

    // A model with the anchor between two plain records, naming the extension library.
    HeaderModel AnchorModel(DWORD caps, DWORD caps1 = 0) const {
        HeaderModel model;
        model.caps = caps;
        model.caps1 = caps1;
        model.extension = kName;
        model.records = {{0, {}, pjlt::S("@PJL SET X="), pjlt::S("1"), 0},
                         {0, {}, pjlt::S("%ANCHOR"), modelgen::Str{}, 0},
                         {0, {}, pjlt::S("@PJL SET Y="), pjlt::S("2"), 0}};
        return model;
    }
    // The header of an anchor model as the lines the anchor wrote, or the error.
    std::string AnchorLines(const HeaderModel& model) {
        const std::string header = Header(model);
        const std::string start = Start9x() + "@PJL SET X=1\n";
        const std::string end = "@PJL SET Y=2\n";
        if (header.rfind(start, 0) != 0 || header.size() < start.size() + end.size() ||
            header.compare(header.size() - end.size(), end.size(), end) != 0)
            return header;
        return header.substr(start.size(), header.size() - start.size() - end.size());
    }

    HMODULE module_ = nullptr;
    HMODULE standIn_ = nullptr;
};
