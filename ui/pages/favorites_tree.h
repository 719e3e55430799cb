// The settings of a favorite as a tree in the favorites manager: one line per setting, grouped as
// on the document sheet's pages, a leading "*" on a line whose value is not the model's default
// and every group opened that holds such a line. A static table of rows drives it; a few rows
// choose their children or their presence from the settings when the tree is built.
#pragma once

#include <windows.h>

#include "win/commctrl.h"

#include <cstddef>
#include <cstdint>

struct MessageContext;
struct ModelHandle;

struct TreeRow {
    std::int32_t label;       // resource string id; 0 the setting's own name; kTreeTableEnd
    WORD ddmid;               // 0 a group row
    const TreeRow* children;  // null without children
};
static_assert(sizeof(TreeRow) == 16);
static_assert(offsetof(TreeRow, ddmid) == 4 && offsetof(TreeRow, children) == 8);

inline constexpr std::int32_t kTreeTableEnd = -3;
inline constexpr int kTreeTextChars = 256;
inline constexpr int kSettingsTreeControl = 1759;

// Answers of the row builders.
inline constexpr int kRowFailed = 0;
inline constexpr int kRowInsert = 1;
inline constexpr int kRowInserted = 2;
inline constexpr int kRowLeftOut = 3;

// The root table of the tree.
extern const TreeRow kTreeRoot[];

// 1 when the tree was built. With a container the favorite shown is a copy of it; without one
// favorite `number` is read from the store. The favorites record of the window keeps it.
int Fav_ShowSettingsTree(MessageContext* context, HWND manager, ModelHandle* model,
                         const void* favorite, WORD number, int treeId);
// Adds the rows of `table` under `parent`; *marked tells whether a row below carries a mark.
int Tree_AddRows(MessageContext* context, HWND window, ModelHandle* model, BYTE* settings,
                 const TreeRow* table, HTREEITEM parent, int treeId, WORD number, int* marked);
// 0 when the name begins with "!" (the row is not shown); otherwise the line feeds are taken out.
int Tree_CleanName(WCHAR* name);
