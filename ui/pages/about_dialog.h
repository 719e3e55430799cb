// The About dialog (index 8), opened from Page 13: the driver's and the model's versions, the
// model's notices, the configuration file's comment and, where the template has room for it,
// the model's logo in its own palette.
#pragma once

#include <windows.h>

struct ModelHandle;

// The model name as shown: without its "QT " prefix.
const WCHAR* Abt_ShownModelName(const WCHAR* name);
// The version line (string 494 in the logo layout, else 490) of a model data version number;
// it ends with a dot in the printer's Properties (host kind 2). `out` holds 256 characters.
int Abt_FormatVersion(WCHAR* out, int logoLayout, DWORD modelVersion, WORD hostKind);
// The first text of a layout from the model's notices (attributes 31 and 32) and the version
// line; `out` holds 1024 characters.
int Abt_BuildFirstText(WCHAR* out, int logoLayout, const WCHAR* notice, const WCHAR* version,
                       const WCHAR* secondNotice);
// The comment lines: string 493 when account settings 4129 and 5153 are both on, string 491,
// and the model's configured comment; 0 with none of them. `out` holds 1024 characters.
int Abt_BuildComment(WCHAR* out, int accounting, const WCHAR* configured);
