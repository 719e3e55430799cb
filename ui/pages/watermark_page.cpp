// The Watermark tab, listed after tab 13 of the document sheet, with the dialogs it opens: the
// text watermark dialogs (18 new, 19 edit), the image watermark dialogs (50 new, 51 edit) and
// the annotation dialog (25).
#include "ui/pages/watermark_page.h"

#include <iterator>

#include "ui/pages/page_entries.h"
#include "ui/pages/page_procedure.h"
#include "ui/pages/watermark_items.h"

INT_PTR CALLBACK Wmk_PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const INT_PTR answer = Pg_RunDialogContract(window, message, wParam, lParam, 17, kKindTabPage);
    // A favorite or a document may bring a watermark the user's store does not hold as it is.
    if (message == WM_INITDIALOG) Wmk_SyncWatermarkWithStamps(window);
    return answer;
}

INT_PTR CALLBACK Wmk_Dialog18Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Pg_RunDialogContract(window, message, wParam, lParam, 18, kKindModalDialog);
}

INT_PTR CALLBACK Wmk_Dialog19Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Pg_RunDialogContract(window, message, wParam, lParam, 19, kKindModalDialog);
}

INT_PTR CALLBACK Wmk_Dialog50Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Pg_RunDialogContract(window, message, wParam, lParam, 50, kKindModalDialog);
}

INT_PTR CALLBACK Wmk_Dialog51Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Pg_RunDialogContract(window, message, wParam, lParam, 51, kKindModalDialog);
}

INT_PTR CALLBACK Ann_Dialog25Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Pg_RunDialogContract(window, message, wParam, lParam, 25, kKindModalDialog);
}

bool Wmk_FormsFolderNameFits(const WCHAR* text) {
    constexpr size_t kMaxFolderChars = 260, kMaxLastName = 8;
    if (!text) return true;
    size_t length = 0, lastSlash = kMaxFolderChars + 1;
    for (; length < kMaxFolderChars && text[length]; ++length)
        if (text[length] == u'\\') lastSlash = length;
    if (text[length]) return false;
    if (lastSlash > kMaxFolderChars) return length <= kMaxLastName;
    const size_t last = length - lastSlash - 1;
    return last >= 1 && last <= kMaxLastName;
}

namespace {

constexpr WORD kWatermarkTitleItem = 0x901E;
constexpr int kEndOfControls = -3;

constexpr HelpMapEntry kPageHelp[] = {
    {1363, 7000},  {1451, 7010},  {1361, 7020},  {1358, 7030},  {1359, 7040},  {1360, 7050},
    {1362, 7060},  {1537, 70000}, {1541, 70020}, {1542, 70020}, {1544, 17510}, {1545, 70040},
    {1546, 70040}, {1543, 70060}, {1091, 70080}, {1357, 17010}, {1356, 17020}, {1364, 17510},
    {1365, 17520}, {1366, 17530}, {1367, 17540}, {1538, 17560}, {1539, 17560}, {1540, 17550},
    {1090, 1190},  {0, 0}};
constexpr int kPageExtras[] = {1363, 1364, kEndOfControls};

// The four watermark dialogs share one help map and one list of extra controls.
constexpr HelpMapEntry kEditHelp[] = {
    {1453, 7100},  {1365, 7105},  {1385, 7105},  {1386, 7105},  {1387, 7105},  {1367, 7105},
    {1437, 7105},  {1438, 7105},  {1439, 7105},  {1440, 7105},  {1441, 7105},  {1442, 7105},
    {1443, 7105},  {1444, 7105},  {1445, 7105},  {1405, 7115},  {1370, 7120},  {1369, 7120},
    {1389, 7125},  {1388, 7125},  {1374, 7130},  {1393, 7135},  {1371, 7135},  {1394, 7140},
    {1390, 7140},  {1435, 7145},  {1436, 7150},  {1447, 7260},  {1372, 7260},  {1424, 7195},
    {1368, 7200},  {1426, 7205},  {1398, 7210},  {1392, 7215},  {1373, 7220},  {1395, 7225},
    {1384, 7225},  {1383, 7225},  {1396, 7225},  {1454, 7225},  {1397, 7225},  {1399, 7225},
    {1400, 7225},  {1401, 7225},  {1402, 7225},  {1403, 7225},  {1404, 7225},  {1471, 17110},
    {1472, 17110}, {1488, 17111}, {1473, 17112}, {1474, 17112}, {1475, 17113}, {1368, 17114},
    {1477, 17115}, {1478, 17115}, {1484, 17115}, {1485, 17115}, {1479, 17115}, {1480, 17115},
    {1481, 17115}, {1482, 17115}, {1483, 17115}, {1490, 17115}, {1470, 7100},  {1486, 1520},
    {1487, 1190},  {1408, 1520},  {1091, 1530},  {1406, 1190},  {1341, 7777},  {0, 0}};
constexpr int kEditExtras[] = {1374, 1400, 1401, 1402, 1403, 1404, 1385, 1367, 1386,
                               1387, 1365, 1479, 1480, 1481, 1482, 1483, 1490, kEndOfControls};

constexpr HelpMapEntry kAnnotationHelp[] = {
    {1396, 9210}, {1578, 9210}, {1579, 9220}, {1581, 9225}, {1580, 9225}, {1586, 9230},
    {1587, 9230}, {1369, 9235}, {1613, 9240}, {1603, 9240}, {1604, 9240}, {1605, 9240},
    {1606, 9240}, {1607, 9240}, {1608, 9240}, {1582, 9245}, {1583, 9245}, {1584, 9250},
    {1585, 9255}, {1609, 9240}, {1610, 9240}, {1611, 9240}, {1612, 9240}, {1092, 1520},
    {1091, 1530}, {1614, 1190}, {1341, 7777}, {0, 0}};
constexpr int kAnnotationExtras[] = {1396, 1609, 1612, 1610, 1611, 1613, kEndOfControls};

const DialogLayout kPage17Layout = {kWatermarkPageItems, 18,          kTabPageHelpContext,
                                    kPageHelp,           kPageExtras, 0};
constexpr DialogLayout kTextDialogLayout = {nullptr, 0, 7250, kEditHelp, kEditExtras, 0};
constexpr DialogLayout kImageDialogLayout = {nullptr, 0, 17120, kEditHelp, kEditExtras, 0};
constexpr DialogLayout kDialog25Layout = {nullptr, 0, 9260, kAnnotationHelp, kAnnotationExtras, 0};

constexpr const DialogEntry* kPage17SubDialogs[] = {
    &kDialog18Entry, &kDialog19Entry, &kDialog25Entry, &kDialog50Entry, &kDialog51Entry};
const DialogDescriptor kPage17Descriptor = {538,
                                            Wmk_PageProc,
                                            17,
                                            kNoStringId,
                                            kWatermarkTitleItem,
                                            kPage17SubDialogs,
                                            static_cast<WORD>(std::size(kPage17SubDialogs))};

}  // namespace

const DialogEntry kWatermarkPageEntry = {17, &kPage17Layout, &kPage17Descriptor};
const DialogEntry kDialog18Entry = {18, &kTextDialogLayout, nullptr};
const SubDialogDescriptor kDialog18Descriptor = {525, Wmk_Dialog18Proc, 18, 423, 0};
const DialogEntry kDialog19Entry = {19, &kTextDialogLayout, nullptr};
const SubDialogDescriptor kDialog19Descriptor = {525, Wmk_Dialog19Proc, 19, 424, 0};
const DialogEntry kDialog25Entry = {25, &kDialog25Layout, nullptr};
const SubDialogDescriptor kDialog25Descriptor = {536, Ann_Dialog25Proc, 25, kNoStringId, 0};
const DialogEntry kDialog50Entry = {50, &kImageDialogLayout, nullptr};
const SubDialogDescriptor kDialog50Descriptor = {526, Wmk_Dialog50Proc, 50, kNoStringId, 0};
const DialogEntry kDialog51Entry = {51, &kImageDialogLayout, nullptr};
const SubDialogDescriptor kDialog51Descriptor = {526, Wmk_Dialog51Proc, 51, kNoStringId, 0};
