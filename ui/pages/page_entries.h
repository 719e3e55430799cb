// The static entries of every page and dialog the sheets list, by dialog index: each tab page
// (with the variants that replace it) and each sub-dialog, and the sub-dialog descriptors that
// the buttons opening them point at. Each page's file holds its own tables and those of its
// sub-dialogs; the page-list builder (page_list.h) chooses among them.
#pragma once

#include <windows.h>

#include "ui/sheet/dialog_registry.h"

// Document sheet tabs.
extern const DialogEntry kMainPageEntry;            // 1, template 518
// Takes the place of kMainPageEntry when Sht_GetMainPageVariant answers 2. The replacement is made
// by kVariants in page_list.cpp; this entry is in no tab list itself.
extern const DialogEntry kMainPageVariant2Entry;    // 1, template 3856
// Chosen in the same way for an answer of 3. With any other answer the plain main page stays.
extern const DialogEntry kMainPageVariant3Entry;    // 1, template 580
extern const DialogEntry kPaperPageEntry;           // 2, template 566
// Comes after the paper page in the ordinary document list and before it in the list for models
// with a fax function.
extern const DialogEntry kQualityPageEntry;         // 3, template 2231
// Replaces kQualityPageEntry for models of colour class 2. Both carry index 3, so a sheet holds
// one or the other.
extern const DialogEntry kQualityPageVariantEntry;  // 3, template 2561
// Present in both document lists and without a variant. Its sub-dialogs are Dialog 4 and Dialog 8.
extern const DialogEntry kPage13Entry;              // 13, template 504
// The last tab of the ordinary document list; in the fax list the fax page comes after it.
extern const DialogEntry kWatermarkPageEntry;       // 17, template 538
// Named in the fax list alone, and dropped even there unless the fax class is 4. A sheet of class
// 3 thus has the fax order of tabs but no fax page.
extern const DialogEntry kFaxPageEntry;             // 52, template 517
// Stands in for the fax page when the model has the capability tested in kVariants. The fax class
// is checked first, on the entry this one replaces.
extern const DialogEntry kFaxPageVariantEntry;      // 52, template 6011
// Device sheet tabs.
extern const DialogEntry kAccountPageEntry;     // 5, template 501
// Unlike the other variants it has an index of its own. The row in kVariants is keyed by 5, the
// page being replaced, and after the exchange the sheet knows the page as 46.
extern const DialogEntry kAccountVariantEntry;  // 46, template 3580
// The second and last tab of the device sheet, with no variant.
extern const DialogEntry kOptionsPageEntry;     // 6, template 503

// Sub-dialogs, by dialog index: the entry a page's list names and the descriptor that the
// button opening the dialog points at.
extern const DialogEntry kDialog4Entry;
// Declared extern here because a const object at namespace scope would otherwise be private to its
// source file. The defining file includes this header, which is what makes the name visible to the
// linker.
extern const SubDialogDescriptor kDialog4Descriptor;
// Page 13 lists this entry among its sub-dialogs, and its About button opens the matching
// descriptor.
extern const DialogEntry kDialog8Entry;
extern const SubDialogDescriptor kDialog8Descriptor;
extern const DialogEntry kDialog10Entry;
// The entry and the descriptor of a dialog are separate objects joined only by the index, so a new
// dialog needs both.
extern const SubDialogDescriptor kDialog10Descriptor;
extern const DialogEntry kDialog11Entry;
extern const SubDialogDescriptor kDialog11Descriptor;
extern const DialogEntry kDialog14Entry;
extern const SubDialogDescriptor kDialog14Descriptor;
extern const DialogEntry kDialog16Entry;
extern const SubDialogDescriptor kDialog16Descriptor;
extern const DialogEntry kDialog18Entry;
extern const SubDialogDescriptor kDialog18Descriptor;
extern const DialogEntry kDialog19Entry;
extern const SubDialogDescriptor kDialog19Descriptor;
extern const DialogEntry kDialog20Entry;
extern const SubDialogDescriptor kDialog20Descriptor;
extern const DialogEntry kDialog21Entry;
extern const SubDialogDescriptor kDialog21Descriptor;
extern const DialogEntry kDialog22Entry;
extern const SubDialogDescriptor kDialog22Descriptor;
extern const DialogEntry kDialog23Entry;
extern const SubDialogDescriptor kDialog23Descriptor;
extern const DialogEntry kDialog24Entry;
extern const SubDialogDescriptor kDialog24Descriptor;
extern const DialogEntry kDialog25Entry;
extern const SubDialogDescriptor kDialog25Descriptor;
extern const DialogEntry kDialog26Entry;
extern const SubDialogDescriptor kDialog26Descriptor;
extern const DialogEntry kDialog27Entry;
extern const SubDialogDescriptor kDialog27Descriptor;
extern const DialogEntry kDialog28Entry;
extern const SubDialogDescriptor kDialog28Descriptor;
extern const DialogEntry kDialog29Entry;
extern const SubDialogDescriptor kDialog29Descriptor;
extern const DialogEntry kDialog35Entry;
extern const SubDialogDescriptor kDialog35Descriptor;
extern const DialogEntry kDialog36Entry;
extern const SubDialogDescriptor kDialog36Descriptor;
extern const DialogEntry kDialog37Entry;
extern const SubDialogDescriptor kDialog37Descriptor;
extern const DialogEntry kDialog39Entry;
// Listed in kSubDialogs like the rest, even though this header declares no procedure for the
// dialog.
extern const SubDialogDescriptor kDialog39Descriptor;
extern const DialogEntry kDialog40Entry;
extern const SubDialogDescriptor kDialog40Descriptor;
extern const DialogEntry kDialog41Entry;
extern const SubDialogDescriptor kDialog41Descriptor;
extern const DialogEntry kDialog42Entry;
extern const SubDialogDescriptor kDialog42Descriptor;
extern const DialogEntry kDialog43Entry;
extern const SubDialogDescriptor kDialog43Descriptor;
extern const DialogEntry kDialog44Entry;
extern const SubDialogDescriptor kDialog44Descriptor;
extern const DialogEntry kDialog47Entry;
extern const SubDialogDescriptor kDialog47Descriptor;
extern const DialogEntry kDialog48Entry;
extern const SubDialogDescriptor kDialog48Descriptor;
extern const DialogEntry kDialog50Entry;
extern const SubDialogDescriptor kDialog50Descriptor;
extern const DialogEntry kDialog51Entry;
extern const SubDialogDescriptor kDialog51Descriptor;
extern const DialogEntry kDialog53Entry;
extern const SubDialogDescriptor kDialog53Descriptor;
extern const DialogEntry kDialog54Entry;
extern const SubDialogDescriptor kDialog54Descriptor;
extern const DialogEntry kDialog55Entry;
// Closes the 34 descriptors that Pg_GetSubDialogDescriptors hands out. One declared here but not
// added to kSubDialogs in page_list.cpp would be absent from that list.
extern const SubDialogDescriptor kDialog55Descriptor;

// The dialog procedures: each names its dialog index and kind to the framework's dispatch.
INT_PTR CALLBACK Pg_MainPageProc(HWND, UINT, WPARAM, LPARAM);          // 1 (every variant)
// CALLBACK fixes the calling convention. Windows calls a page procedure through the pointer stored
// in the property sheet page, so the declaration and the definition must both carry it.
INT_PTR CALLBACK Pg_PaperPageProc(HWND, UINT, WPARAM, LPARAM);         // 2
INT_PTR CALLBACK Pg_QualityPageProc(HWND, UINT, WPARAM, LPARAM);       // 3 (both variants)
// Passes on index 13 and the tab page kind for every message.
INT_PTR CALLBACK Pg_Page13Proc(HWND, UINT, WPARAM, LPARAM);            // 13
INT_PTR CALLBACK Wmk_PageProc(HWND, UINT, WPARAM, LPARAM);             // 17
INT_PTR CALLBACK Ui_FaxPageProc(HWND, UINT, WPARAM, LPARAM);           // 52 (both variants)
INT_PTR CALLBACK Pg_AccountPageProc(HWND, UINT, WPARAM, LPARAM);       // 5
INT_PTR CALLBACK Pg_AccountVariantProc(HWND, UINT, WPARAM, LPARAM);    // 46
INT_PTR CALLBACK Pg_OptionsPageProc(HWND, UINT, WPARAM, LPARAM);       // 6
// Sends WM_INITDIALOG to a handler of its own and all other messages down the common route, with
// index 4 and the modal kind.
INT_PTR CALLBACK Pg_Dialog4Proc(HWND, UINT, WPARAM, LPARAM);           // 4
INT_PTR CALLBACK Abt_DialogProc(HWND, UINT, WPARAM, LPARAM);           // 8
INT_PTR CALLBACK Pg_Dialog10Proc(HWND, UINT, WPARAM, LPARAM);          // 10
INT_PTR CALLBACK Pg_AdjustDialogProc(HWND, UINT, WPARAM, LPARAM);      // 11
INT_PTR CALLBACK Pg_PaperSizeProc(HWND, UINT, WPARAM, LPARAM);         // 14
INT_PTR CALLBACK Pg_PaperLayoutProc(HWND, UINT, WPARAM, LPARAM);       // 16
INT_PTR CALLBACK Wmk_Dialog18Proc(HWND, UINT, WPARAM, LPARAM);         // 18
INT_PTR CALLBACK Wmk_Dialog19Proc(HWND, UINT, WPARAM, LPARAM);         // 19
INT_PTR CALLBACK Pg_Dialog20Proc(HWND, UINT, WPARAM, LPARAM);          // 20
INT_PTR CALLBACK Pg_Dialog21Proc(HWND, UINT, WPARAM, LPARAM);          // 21
INT_PTR CALLBACK Job_Dialog22Proc(HWND, UINT, WPARAM, LPARAM);         // 22
INT_PTR CALLBACK Pg_FontSubDialogProc(HWND, UINT, WPARAM, LPARAM);     // 23
INT_PTR CALLBACK Cpd_DialogProc(HWND, UINT, WPARAM, LPARAM);           // 24
INT_PTR CALLBACK Ann_Dialog25Proc(HWND, UINT, WPARAM, LPARAM);         // 25
INT_PTR CALLBACK Pg_DensityDialogProc(HWND, UINT, WPARAM, LPARAM);     // 26
INT_PTR CALLBACK Pg_ProfileDialogProc(HWND, UINT, WPARAM, LPARAM);     // 27
INT_PTR CALLBACK Pg_MarginDialogProc(HWND, UINT, WPARAM, LPARAM);      // 28
INT_PTR CALLBACK Pg_PaperEdgeProc(HWND, UINT, WPARAM, LPARAM);         // 29
INT_PTR CALLBACK Fav_SaveDialogProc(HWND, UINT, WPARAM, LPARAM);       // 35
INT_PTR CALLBACK Fav_ManagerDialogProc(HWND, UINT, WPARAM, LPARAM);    // 36
INT_PTR CALLBACK Pg_PageListDialogProc(HWND, UINT, WPARAM, LPARAM);    // 37
INT_PTR CALLBACK Job_Dialog42Proc(HWND, UINT, WPARAM, LPARAM);         // 42
INT_PTR CALLBACK Job_Dialog43Proc(HWND, UINT, WPARAM, LPARAM);         // 43
INT_PTR CALLBACK Job_Dialog44Proc(HWND, UINT, WPARAM, LPARAM);         // 44
INT_PTR CALLBACK Pg_AccountDetailsProc(HWND, UINT, WPARAM, LPARAM);    // 47
INT_PTR CALLBACK Pg_PageListDialog48Proc(HWND, UINT, WPARAM, LPARAM);  // 48
INT_PTR CALLBACK Wmk_Dialog50Proc(HWND, UINT, WPARAM, LPARAM);         // 50
INT_PTR CALLBACK Wmk_Dialog51Proc(HWND, UINT, WPARAM, LPARAM);         // 51
INT_PTR CALLBACK Ui_Dialog53Proc(HWND, UINT, WPARAM, LPARAM);          // 53
INT_PTR CALLBACK Ui_Dialog54Proc(HWND, UINT, WPARAM, LPARAM);          // 54
INT_PTR CALLBACK Pg_RangeDialogProc(HWND, UINT, WPARAM, LPARAM);       // 55
// Dialogs 39, 40 and 41 run the framework's own procedures (Sht_SubDialog39Proc and the
// others, message_dispatch.h).
