// The text watermark dialogs (18 new, 19 edit) and the image watermark dialogs (50 new, 51 edit)
// opened from the Watermark tab.
#include <iterator>

#include "ui/pages/page_entries.h"
#include "ui/pages/page_procedure.h"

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

namespace {

constexpr int kEndOfControls = -3;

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

constexpr DialogLayout kTextDialogLayout = {nullptr, 0, 7250, kEditHelp, kEditExtras, 0};
constexpr DialogLayout kImageDialogLayout = {nullptr, 0, 17120, kEditHelp, kEditExtras, 0};

}  // namespace

const DialogEntry kDialog18Entry = {18, &kTextDialogLayout, nullptr};
const SubDialogDescriptor kDialog18Descriptor = {525, Wmk_Dialog18Proc, 18, 423, 0};
const DialogEntry kDialog19Entry = {19, &kTextDialogLayout, nullptr};
const SubDialogDescriptor kDialog19Descriptor = {525, Wmk_Dialog19Proc, 19, 424, 0};
const DialogEntry kDialog50Entry = {50, &kImageDialogLayout, nullptr};
const SubDialogDescriptor kDialog50Descriptor = {526, Wmk_Dialog50Proc, 50, kNoStringId, 0};
const DialogEntry kDialog51Entry = {51, &kImageDialogLayout, nullptr};
const SubDialogDescriptor kDialog51Descriptor = {526, Wmk_Dialog51Proc, 51, kNoStringId, 0};
