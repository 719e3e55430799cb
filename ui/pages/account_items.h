// The item tables of the Account page, its variant and the account details dialog, and the
// helpers of their handlers that tests reach directly.
#pragma once

#include <windows.h>

#include "ui/controls/shared_items.h"
#include "ui/sheet/message_context.h"

struct HelpMapEntry;

extern const DialogItem kAccountPageItems[];
inline constexpr DWORD kAccountPageItemCount = 13;
extern const HelpMapEntry kAccountPageHelp[];
extern const DialogItem kAccountVariantItems[];
inline constexpr DWORD kAccountVariantItemCount = 12;
extern const HelpMapEntry kAccountVariantHelp[];
extern const DialogItem kAccountDetailsItems[];
inline constexpr DWORD kAccountDetailsItemCount = 15;
extern const HelpMapEntry kAccountDetailsHelp[];

// Owner-mode settings of the two sets and the pseudo settings the edits bind.
inline constexpr WORD kSetSelector = 5163;
inline constexpr WORD kLoginUserName = 36887;
inline constexpr WORD kNoValueSetting = 36907;

// The two edits whose binding follows the owner mode.
inline constexpr int kUserNameEdit = 1343;
inline constexpr int kPasswordEdit = 1347;

// The setting the edit shows for that owner mode and set (36907 when none), and its show rule.
// `modeZeroUsed` is capability bit 24; `protectedForm` (bit 30) is no longer needed, as a
// password is always kept protected.
WORD Pg_AccountLookupMode(int controlId, LONG ownerMode, LONG set, int modeZeroUsed,
                          int protectedForm, ShowRule* rule);
// The login name as the edit may show it: "UnknownUser" when the name cannot be had or has a
// character outside the edit's sets, cut to `maximum` system-code-page bytes.
int Pg_AccountLoginUserName(WCHAR* name, int capacity, WORD maximum);

INT_PTR Pg_AccountSetBinding(MessageContext*, UINT, WPARAM, LPARAM, const DialogItem*, const void*);
INT_PTR Pg_AccountUserEdit(MessageContext*, UINT, WPARAM, LPARAM, const DialogItem*, const void*);
INT_PTR Pg_AccountPasswordEdit(MessageContext*, UINT, WPARAM, LPARAM, const DialogItem*,
                               const void*);
INT_PTR Pg_AccountDefaultsButton(MessageContext*, UINT, WPARAM, LPARAM, const DialogItem*,
                                 const void*);
INT_PTR Pg_AccountPassThrough(MessageContext*, UINT, WPARAM, LPARAM, const DialogItem*,
                              const void*);
INT_PTR Pg_AccountDmeCheck(MessageContext*, UINT, WPARAM, LPARAM, const DialogItem*, const void*);
INT_PTR Pg_AccountDetailsButton(MessageContext*, UINT, WPARAM, LPARAM, const DialogItem*,
                                const void*);
INT_PTR Pg_AccountDialogRules(MessageContext*, UINT, WPARAM, LPARAM, const DialogItem*,
                              const void*);
