// The rules fixture with the resource module of the driver folder in place, as the prompts
// load their texts from it, and a property-sheet window whose sheet state gives the unit mode.
#pragma once

#include <windows.h>

#include <string>

#include "build_paths.h"
#include "core/services/sheet_services.h"
#include "core/services/sys_locks.h"
#include "plat/library.h"
#include "plat/script.h"
#include "rules_test_support.h"

class MessagesTest : public RulesTest {
  protected:
    void SetUp() override {
        RulesTest::SetUp();
        const std::u16string folder(plat::kDriverFolder);
        Install(std::string(VQ_LIBRARY_DIR) + "/vqprnres.xrs", folder + u"vqprnres.xrs");
        Install(std::string(VQ_LIBRARY_DIR) + "/" + VQ_OWN_STRINGS, folder + u"vqdriver.dll");
        module_ =
            LoadLibraryExW((folder + u"vqdriver.dll").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(module_, nullptr);
        Sys_SetModuleHandle(module_);
        resources_ = Sys_GetResourceModule();
        ASSERT_NE(resources_, nullptr);
        plat::WindowSetup setup;
        setup.extraBytes = DLGWINDOWEXTRA;
        window_ = plat::CreateTestWindow(setup);
        ASSERT_NE(window_, nullptr);
        SetWindowLongPtrW(window_, DWLP_USER, reinterpret_cast<LONG_PTR>(&session_));
        plat::ClearMessageBoxCalls();
    }
    void TearDown() override {
        Sys_SetModuleHandle(nullptr);
        if (module_) FreeLibrary(module_);
        RulesTest::TearDown();
    }
    static void Install(const std::string& host, const std::u16string& path) {
        DWORD error = 0;
        ASSERT_TRUE(plat::InstallModule(host, path, &error)) << host << " " << error;
    }

    // A global text handed back by a builder, freed.
    static std::u16string Take(WCHAR* text) {
        std::u16string s = text ? text : u"<none>";
        if (text) GlobalFree(text);
        return s;
    }
    static size_t Count(const std::u16string& text, const std::u16string& part) {
        size_t n = 0;
        for (size_t at = text.find(part); at != std::u16string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }

    HMODULE module_ = nullptr;
    HMODULE resources_ = nullptr;
    SheetState sheet_;
    SheetSession session_{&sheet_, {}, {}, {}, nullptr};
    HWND window_ = nullptr;
};
