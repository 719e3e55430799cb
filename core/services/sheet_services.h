// What the driver core uses of the property-sheet framework: a few value utilities, the list
// walk and the sheet state of a window. These are seams until the framework itself is built;
// SheetState then gains the framework's own fields.
#pragma once

#include <windows.h>

struct SheetState {
    DWORD capabilities[2] = {0, 0};  // the model's capability words
    int userInchUnits = 0;           // the user's measurement system is inches
};

// A node of the framework's lists: its data and the next node.
struct ListNode {
    void* data = nullptr;
    ListNode* next = nullptr;
};

SheetState* Sht_GetWindowState(HWND window);
int Sht_GetUnitMode(const SheetState* state, int mode[2]);
int Utl_ConvertSettingValue(int direction, WORD ddmid, WORD type, LONG value, LONG* result);
LONG Utl_MmToInchValue(LONG value, WORD ddmid);
int Utl_FreeValueRecord(void* block);
void Utl_FreeIfSet(HGLOBAL* block);
void* Lst_First(ListNode* list, ListNode** next);
void* Lst_Next(ListNode* node, ListNode** next);
