// The illustration providers and their tables. Rows are searched from the first and the first
// equal value wins, so a value listed twice shows its first picture; a value without a row shows
// nothing, which is how a setting's values without an illustration leave the picture empty.
#include "ui/pictures/setting_illustrations.h"

#include <cstring>

#include "core/settings/settings_access.h"
#include "core/settings/typed_values.h"
#include "setting_ids.h"
#include "ui/pictures/device_picture_port.h"
#include "ui/pictures/model_pictures.h"
#include "ui/sheet/binding_values.h"
#include "ui/sheet/dialog_registry.h"
#include "ui/sheet/message_dispatch.h"
#include "ui/sheet/sheet_queries.h"

namespace {

// The setting whose value 390's illustration shows; its item's first binding is a pseudo one.
constexpr WORD kPrintModeSetting = 390;
// Capability bit 31 chooses the feed pictures of setting 438.
constexpr DWORD kCapabilityFeedPictures = 0x80000000u;
// Orientation 1 takes the first bitmap column.
constexpr LONG kFirstColumnOrientation = 1;

constexpr ValueBitmapRow k270[] = {{0, 5314}, {1, 5315}, {2, 5316}};
// Values 1 and 1025 share picture 5343. The rows are in no numeric order, so the lookup has to go
// through them one by one.
constexpr ValueBitmapRow k271[] = {{264, 5341},  {513, 5342}, {1, 5343},   {8, 5344},
                                   {769, 5345},  {257, 5346}, {776, 5347}, {1032, 5348},
                                   {1288, 5349}, {1025, 5343}};
// Holds the same ten values as k271 with other pictures, and again 1 and 1025 share one. A value
// added to one table needs a row in the other to be shown by both providers.
constexpr ValueBitmapRow k271Alt[] = {{264, 5400},  {513, 5401}, {1, 5402},   {8, 5403},
                                      {769, 5404},  {257, 5405}, {776, 5406}, {1032, 5407},
                                      {1288, 5408}, {1025, 5402}};
// 3 shows 5399, not 5319.
constexpr ValueBitmapRow k293[] = {{1, 5317}, {2, 5318}, {3, 5399}, {4, 5320}};
// Values 5 and 7 have no row, so they leave the picture empty.
constexpr ValueBitmapRow k390[] = {{0, 5321}, {1, 5322}, {2, 5323}, {3, 5324},
                                   {4, 5325}, {6, 5327}, {8, 5329}, {9, 5330}};
constexpr ValueBitmapRow k291[] = {{0, 5334}, {3, 5337}, {4, 5338}, {5, 5339}, {6, 5340}};
constexpr ValueBitmapRow k448[] = {{0, 5393}, {1, 5394}, {2, 5395},
                                   {3, 5396}, {4, 5397}, {5, 5398}};
// 3 and 4 show 5356 and 5355, crossed.
constexpr ValueBitmapRow k334[] = {{0, 5352}, {1, 5353}, {2, 5354},
                                   {3, 5356}, {4, 5355}, {5, 5357}};
// Uses two pictures of k271Alt: 5407, there for 1032, and 5405, there for 257.
constexpr ValueBitmapRow k1346[] = {{0, 5407}, {1, 5405}};
// Taken when the capability bit is set: value 1 gives 5648 here and 5649 in k438Clear. Value 0 has
// no row in either table.
constexpr ValueBitmapRow k438Set[] = {{1, 5648}, {2, 5647}};
constexpr ValueBitmapRow k438Clear[] = {{1, 5649}, {2, 5650}};

constexpr OrientedBitmapRow k16[] = {{1, 5358, 5646}, {2, 5359, 5360}, {3, 5361, 5362}};
// Rows 0 and 9 to 11 name one bitmap twice, so orientation makes no difference there. Both columns
// must still be filled, as the lookup reads just one and has no fallback.
constexpr OrientedBitmapRow k320[] = {{0, 5363, 5363}, {1, 5364, 5365},  {2, 5366, 5367},
                                      {3, 5368, 5369}, {4, 5370, 5371},  {5, 5372, 5373},
                                      {6, 5374, 5375}, {7, 5376, 5377},  {8, 5378, 5379},
                                      {9, 5380, 5380}, {10, 5381, 5381}, {11, 5382, 5382}};
constexpr OrientedBitmapRow k341[] = {{0, 5383, 5383}, {1, 5384, 5385}, {2, 5386, 5387},
                                      {3, 5388, 5389}, {4, 5390, 5391}, {5, 5392, 5392}};

// Takes the length from the array's type, so an added row is counted without further edits and the
// result can be a template argument.
template <typename Row, int N>
constexpr int Count(const Row (&)[N]) {
    return N;
}

// The item of `controlId` on the dialog (whose index the dialog writes where 2529 points); null
// when the dialog gives no index or has no such item.
const DialogItem* FindDialogItem(HWND dialog, int controlId) {
    // Starts as the no-index marker, so that a dialog that does not answer the message is
    // recognised below.
    int index = kNoDialogIndex;
    // SendMessageW returns only after the message has been handled, so the address of a local is
    // good for the whole call. A posted message could outlive it.
    SendMessageW(dialog, kQueryIndexMessage, 0, reinterpret_cast<LPARAM>(&index));
    if (index == kNoDialogIndex) return nullptr;
    return Sht_FindItem(dialog, index, controlId);
}

// The item's current value as a 16-bit number; false when it cannot be read.
bool CurrentValue(HWND dialog, int controlId, WORD* value) {
    const DialogItem* item = FindDialogItem(dialog, controlId);
    const BoundValue* bound = item ? Sht_GetCurrentBoundValue(dialog, item) : nullptr;
    WORD ddmid = 0, type = 0;
    LONG size = 0;
    ULONGLONG slot = 0;
    // The conversion needs the type to know how to read the eight-byte slot. On failure the
    // caller's value is left untouched.
    if (!bound || !Sht_GetBoundValue(bound, &ddmid, &type, &size, &slot)) return false;
    *value = static_cast<WORD>(Ddm_ValueToShort(type, &slot));
    return true;
}

bool BadArguments(HINSTANCE resources, HWND dialog, int controlId, PictureTable* table,
                  HPALETTE* palette) {
    // Cleared before the test, so that a provider that returns early leaves null and not an old
    // table. The palette is not changed here.
    if (table) *table = nullptr;
    return !resources || !dialog || !table || !palette || controlId == kDialogItself;
}

WORD ShowBitmap(HINSTANCE resources, HWND dialog, int controlId, LONG bitmap, PictureTable* table,
                HPALETTE* palette) {
    // The marker is -3 and not a resource id, so it must be caught before the loader gets it.
    if (bitmap == kNoIllustration) return kPictureFailed;
    return Pic_LoadControlBitmap(resources, dialog, controlId, static_cast<int>(bitmap), table,
                                 palette);
}

// The table is a template argument, so each provider keeps the plain five-argument form that
// PictureData stores and still has its own rows. The arguments are checked before the lookup,
// which sends a message to the dialog.
template <const ValueBitmapRow* Table, int Rows>
WORD Illustrate(HINSTANCE resources, HWND dialog, int controlId, PictureTable* table,
                HPALETTE* palette) {
    if (BadArguments(resources, dialog, controlId, table, palette)) return kPictureFailed;
    return ShowBitmap(resources, dialog, controlId,
                      Pic_LookupValueBitmap(dialog, Table, Rows, controlId), table, palette);
}

template <const OrientedBitmapRow* Table, int Rows>
WORD IllustrateOriented(HINSTANCE resources, HWND dialog, int controlId, PictureTable* table,
                        HPALETTE* palette) {
    if (BadArguments(resources, dialog, controlId, table, palette)) return kPictureFailed;
    return ShowBitmap(resources, dialog, controlId,
                      Pic_LookupOrientedValueBitmap(dialog, Table, Rows, controlId), table,
                      palette);
}

// The picture data of an illustration: transparent over the saved background, taken again at
// each erase.
constexpr PictureData Illustration(PictureProvider provider, int clickId) {
    return {provider, 0, nullptr, clickId, 1, kPictureBackgroundSaved, 1};
}
constexpr PictureData FixedPicture(int bitmapId, int clickId) {
    return {nullptr, bitmapId, nullptr, clickId, 1, kPictureBackgroundSaved, 1};
}
// Differs from FixedPicture in having click id 0, no saved background and both flags at 0.
constexpr PictureData PlainPicture(int bitmapId) {
    return {nullptr, bitmapId, nullptr, 0, 0, kPictureBackgroundNone, 0};
}

// A row is found by page and control together, since control ids repeat: 2233 shows setting 271
// through k271 on one image quality page and through k271Alt on the other. The setting column does
// not steer the providers, which read the item's current binding from the dialog, so the two must
// be kept in step by hand. Rows written out in braces have flags that the helpers do not give,
// such as 3852 with a last flag of 0.
constexpr IllustratedItem kIllustratedItems[] = {
    {"Main page", 3836, 334, Illustration(Pic_IllustrateSetting334, 1699)},
    {"Main page", 3838, 16, Illustration(Pic_IllustrateSetting16, 1012)},
    {"Main page", 3849, 270, Illustration(Pic_IllustrateSetting270, 1615)},
    {"Main page",
     3852,
     0,
     {Pic_ModelPicture2Provider, 0, nullptr, 3852, 1, kPictureBackgroundSaved, 0}},
    {"Main page", 1187, 0, Illustration(Pic_DevicePictureProvider, 1187)},
    {"Main page 518", 3850, 320, Illustration(Pic_IllustrateSetting320, 1018)},
    {"Main page 518", 3851, 341, Illustration(Pic_IllustrateSetting341, 1019)},
    {"Main page 580", 3465, 438, Illustration(Pic_IllustrateSetting438, 3462)},
    {"Dialog 54", 3850, 320, Illustration(Pic_IllustrateSetting320, 1018)},
    {"Dialog 54", 3851, 341, Illustration(Pic_IllustrateSetting341, 1019)},
    {"Dialog 54", 3772, 448, Illustration(Pic_IllustrateSetting448, 1020)},
    {"Dialog 40",
     3465,
     438,
     {Pic_IllustrateSetting438, 0, nullptr, 0, 1, kPictureBackgroundButtonFace, 0}},
    {"Image quality 2231", 2232, 270, Illustration(Pic_IllustrateSetting270, 1079)},
    {"Image quality 2231", 2233, 271, Illustration(Pic_IllustrateSetting271, 1080)},
    {"Image quality 2231", 2234, 293, Illustration(Pic_IllustrateSetting293, 1093)},
    {"Image quality 2231", 2235, kPrintModeSetting, Illustration(Pic_IllustrateSetting390, 1224)},
    {"Image quality 2231", 2236, 291, Illustration(Pic_IllustrateSetting291, 1225)},
    {"Image quality 2561", 2233, 271, Illustration(Pic_IllustrateSetting271Alt, 1080)},
    {"Image quality 2561", 2234, 1346, Illustration(Pic_IllustrateSetting1346, 1081)},
    // Fixed pictures: a bitmap id and no provider.
    {"Main page", 3837, 0, FixedPicture(5350, 0)},
    {"Main page", 3856, 0, FixedPicture(5651, 3856)},
    {"Dialog 11", 1100, 0, PlainPicture(5138)},
    {"Dialog 11", 1102, 0, PlainPicture(5139)},
    {"Dialog 11", 1110, 0, PlainPicture(5140)},
    {"Image quality 2561", 1100, 0, PlainPicture(5138)},
    {"Image quality 2561", 1110, 0, PlainPicture(5140)},
};

}  // namespace

LONG Pic_LookupValueBitmap(HWND dialog, const ValueBitmapRow* table, int rows, int controlId) {
    if (!dialog || !table || rows <= 0 || controlId == kDialogItself) return kNoIllustration;
    WORD value = 0;
    if (!CurrentValue(dialog, controlId, &value)) return kNoIllustration;
    // With k271, value 1025 passes nine rows and stops at the tenth, giving 5343.
    for (int n = 0; n < rows; ++n)
        if (table[n].value == value) return static_cast<LONG>(table[n].bitmap);
    return kNoIllustration;
}

LONG Pic_LookupOrientedValueBitmap(HWND dialog, const OrientedBitmapRow* table, int rows,
                                   int controlId) {
    if (!dialog || !table || rows <= 0 || controlId == kDialogItself) return kNoIllustration;
    WORD value = 0;
    if (!CurrentValue(dialog, controlId, &value)) return kNoIllustration;
    BYTE* settings = nullptr;
    BYTE* printerData = nullptr;
    LONG orientation = 0;
    // Ddm_GetInt answers 1 when it has read the value. The first call fills the two pointers that
    // the second one uses, so their order matters. An unreadable orientation gives no picture,
    // even where both columns hold the same bitmap.
    if (!Sht_GetWindowSettings(dialog, &settings, &printerData) ||
        Ddm_GetInt(setting::kOrientation, settings, printerData, &orientation) != 1)
        return kNoIllustration;
    // With k16 and value 3, orientation 1 gives 5361 and any other orientation gives 5362.
    for (int n = 0; n < rows; ++n)
        if (table[n].value == value)
            return static_cast<LONG>(orientation == kFirstColumnOrientation ? table[n].portrait
                                                                            : table[n].other);
    return kNoIllustration;
}

// The one-line providers differ only in their table and in whether orientation counts. They do not
// check which setting the control is bound to but look up the value of its current binding, so
// each fits only items of its own setting.
WORD Pic_IllustrateSetting16(HINSTANCE r, HWND d, int c, PictureTable* t, HPALETTE* p) {
    return IllustrateOriented<k16, Count(k16)>(r, d, c, t, p);
}
WORD Pic_IllustrateSetting270(HINSTANCE r, HWND d, int c, PictureTable* t, HPALETTE* p) {
    return Illustrate<k270, Count(k270)>(r, d, c, t, p);
}
WORD Pic_IllustrateSetting271(HINSTANCE r, HWND d, int c, PictureTable* t, HPALETTE* p) {
    return Illustrate<k271, Count(k271)>(r, d, c, t, p);
}
WORD Pic_IllustrateSetting271Alt(HINSTANCE r, HWND d, int c, PictureTable* t, HPALETTE* p) {
    return Illustrate<k271Alt, Count(k271Alt)>(r, d, c, t, p);
}
WORD Pic_IllustrateSetting291(HINSTANCE r, HWND d, int c, PictureTable* t, HPALETTE* p) {
    return Illustrate<k291, Count(k291)>(r, d, c, t, p);
}
WORD Pic_IllustrateSetting293(HINSTANCE r, HWND d, int c, PictureTable* t, HPALETTE* p) {
    return Illustrate<k293, Count(k293)>(r, d, c, t, p);
}
WORD Pic_IllustrateSetting320(HINSTANCE r, HWND d, int c, PictureTable* t, HPALETTE* p) {
    return IllustrateOriented<k320, Count(k320)>(r, d, c, t, p);
}
WORD Pic_IllustrateSetting334(HINSTANCE r, HWND d, int c, PictureTable* t, HPALETTE* p) {
    return Illustrate<k334, Count(k334)>(r, d, c, t, p);
}
WORD Pic_IllustrateSetting341(HINSTANCE r, HWND d, int c, PictureTable* t, HPALETTE* p) {
    return IllustrateOriented<k341, Count(k341)>(r, d, c, t, p);
}
WORD Pic_IllustrateSetting448(HINSTANCE r, HWND d, int c, PictureTable* t, HPALETTE* p) {
    return Illustrate<k448, Count(k448)>(r, d, c, t, p);
}
WORD Pic_IllustrateSetting1346(HINSTANCE r, HWND d, int c, PictureTable* t, HPALETTE* p) {
    return Illustrate<k1346, Count(k1346)>(r, d, c, t, p);
}

// Drawn only while the item's current binding is 390; its first binding is a pseudo setting
// that has no picture.
WORD Pic_IllustrateSetting390(HINSTANCE r, HWND d, int c, PictureTable* t, HPALETTE* p) {
    // Checked here as well because the dialog is queried before Illustrate makes its own check.
    // This also clears the table for the early return below.
    if (BadArguments(r, d, c, t, p)) return kPictureFailed;
    const DialogItem* item = FindDialogItem(d, c);
    // The value of another binding could equal one in k390 by chance and bring up an unrelated
    // picture, so the binding id is compared before the value is used.
    if (!item || Sht_GetCurrentBindingId(d, item) != kPrintModeSetting) return kPictureFailed;
    return Illustrate<k390, Count(k390)>(r, d, c, t, p);
}

WORD Pic_IllustrateSetting438(HINSTANCE r, HWND d, int c, PictureTable* t, HPALETTE* p) {
    if (BadArguments(r, d, c, t, p)) return kPictureFailed;
    // The bit is read from the state of the dialog's sheet, not from the setting: value 2 gives
    // 5647 with the bit and 5650 without it.
    if (Sht_TestCapability(Sht_GetWindowState(d), kCapabilityFeedPictures))
        return Illustrate<k438Set, Count(k438Set)>(r, d, c, t, p);
    return Illustrate<k438Clear, Count(k438Clear)>(r, d, c, t, p);
}

// The rows are static constants, so the pointer stays valid for the whole run and must not be
// freed. The count may be null when it is not wanted.
const IllustratedItem* Pic_GetIllustratedItems(int* count) {
    if (count) *count = Count(kIllustratedItems);
    return kIllustratedItems;
}

// Names are compared whole and with case, so "Main page" does not find the rows of "Main page
// 518". The null test is needed because strcmp does not accept null.
const IllustratedItem* Pic_FindIllustratedItem(const char* where, int controlId) {
    if (!where) return nullptr;
    for (const IllustratedItem& row : kIllustratedItems)
        if (row.controlId == controlId && std::strcmp(row.where, where) == 0) return &row;
    return nullptr;
}
