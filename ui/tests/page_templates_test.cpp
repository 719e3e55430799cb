// Every page and dialog the sheets can list opens from its template in the resource module,
// and the template holds every control that its tables name: the items, their labels, the
// help map and the controls disabled on view-only sheets.
#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>

#include <windows.h>

#include "plat/library.h"
#include "resource_module_fixture.h"
#include "ui/pages/page_entries.h"
#include "ui/pages/page_list.h"
#include "ui/pictures/picture_control.h"
#include "ui/pictures/printer_picture.h"

namespace {

INT_PTR CALLBACK Quiet(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

// The control ids a dialog's layout expects in its template.
std::set<int> ExpectedControls(const DialogLayout* layout) {
    std::set<int> ids;
    for (DWORD n = 0; n < layout->itemCount; ++n) {
        const DialogItem& item = layout->items[n];
        if (item.controlId > 0) ids.insert(item.controlId);
        if (item.labelId > 0) ids.insert(item.labelId);
    }
    for (const HelpMapEntry* row = layout->helpMap; row && row->controlId; ++row)
        ids.insert(static_cast<int>(row->controlId));
    for (const int* id = layout->extraControls; id && *id != -3; ++id)
        ids.insert(*id);
    // A printer picture is made by its handler in the place of the template's frame.
    for (DWORD n = 0; n < layout->itemCount; ++n)
        if (layout->items[n].handler == Pic_PrinterPictureHandler) {
            ids.erase(layout->items[n].controlId);
            ids.insert(kSummaryPlaceControl);
        }
    return ids;
}

class PageTemplates : public ResourceModuleTest {
  protected:
    void SetUp() override {
        ResourceModuleTest::SetUp();
        resources_ = LoadLibraryExW((std::u16string(plat::kDriverFolder) + u"vqprnres.xrs").c_str(),
                                    nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(resources_, nullptr);
    }
    void TearDown() override {
        if (resources_) FreeLibrary(resources_);
        ResourceModuleTest::TearDown();
    }
    // Opens the template and looks for each expected control.
    void Check(WORD templateId, const DialogLayout* layout, bool tab) {
        SCOPED_TRACE(templateId);
        // A child template needs a parent: a sheet's frame stands for it.
        HWND frame = plat::CreateTestWindow(plat::WindowSetup{});
        ASSERT_NE(frame, nullptr);
        HWND dialog = CreateDialogParamW(resources_, MAKEINTRESOURCEW(templateId), frame, Quiet, 0);
        if (!dialog) DestroyWindow(frame);
        ASSERT_NE(dialog, nullptr);
        // Tab pages are children of the sheet's frame; the others stand alone.
        EXPECT_EQ((GetWindowLongW(dialog, GWL_STYLE) & WS_CHILD) != 0, tab);
        for (int id : ExpectedControls(layout))
            EXPECT_NE(GetDlgItem(dialog, id), nullptr) << id;
        DestroyWindow(dialog);
        DestroyWindow(frame);
    }
    HMODULE resources_ = nullptr;
};

}  // namespace

TEST_F(PageTemplates, EveryPageAndDialogOpensWithTheControlsItsTablesName) {
    int tabs = 0;
    const DialogDescriptor* const* descriptors = Pg_GetTabDescriptors(&tabs);
    EXPECT_EQ(tabs, 13);
    std::set<int> indexes;
    for (int n = 0; n < tabs; ++n)
        indexes.insert(descriptors[n]->dialogIndex);
    int subCount = 0;
    const SubDialogDescriptor* const* subs = Pg_GetSubDialogDescriptors(&subCount);
    EXPECT_EQ(subCount, 34);
    EXPECT_EQ(indexes, (std::set<int>{1, 2, 3, 5, 6, 13, 17, 46, 52}));

    // Each tab entry with its layout, the variants included.
    const DialogEntry* tabEntries[] = {
        &kMainPageEntry,       &kMainPageVariant2Entry, &kMainPageVariant3Entry,
        &kPaperPageEntry,      &kQualityPageEntry,      &kQualityPageVariantEntry,
        &kPage13Entry,         &kWatermarkPageEntry,    &kFaxPageEntry,
        &kFaxPageVariantEntry, &kAccountPageEntry,      &kAccountVariantEntry,
        &kOptionsPageEntry};
    for (const DialogEntry* entry : tabEntries)
        Check(entry->descriptor->templateId, entry->layout, true);
    // Each sub-dialog: its descriptor's template with the layout of its entry.
    const DialogEntry* subEntries[] = {
        &kDialog4Entry,  &kDialog8Entry,  &kDialog10Entry, &kDialog11Entry, &kDialog14Entry,
        &kDialog16Entry, &kDialog18Entry, &kDialog19Entry, &kDialog20Entry, &kDialog21Entry,
        &kDialog22Entry, &kDialog23Entry, &kDialog24Entry, &kDialog25Entry, &kDialog26Entry,
        &kDialog27Entry, &kDialog28Entry, &kDialog29Entry, &kDialog35Entry, &kDialog36Entry,
        &kDialog37Entry, &kDialog39Entry, &kDialog40Entry, &kDialog41Entry, &kDialog42Entry,
        &kDialog43Entry, &kDialog44Entry, &kDialog47Entry, &kDialog48Entry, &kDialog50Entry,
        &kDialog51Entry, &kDialog53Entry, &kDialog54Entry, &kDialog55Entry};
    ASSERT_EQ(static_cast<int>(std::size(subEntries)), subCount);
    for (int n = 0; n < subCount; ++n) {
        ASSERT_EQ(static_cast<int>(subEntries[n]->dialogIndex), subs[n]->dialogIndex);
        // Pages of a nested sheet are children of its frame too.
        const bool nested = subs[n]->dialogIndex == 11 || subs[n]->dialogIndex == 26 ||
                            subs[n]->dialogIndex == 27 || subs[n]->dialogIndex == 14 ||
                            subs[n]->dialogIndex == 28 || subs[n]->dialogIndex == 29 ||
                            subs[n]->dialogIndex == 39;
        Check(subs[n]->templateId, subEntries[n]->layout, nested);
    }
}
