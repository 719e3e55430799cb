// Protecting and unprotecting a whole wide text for the driver libraries: through the system
// ANSI code page, the scrambler and Base64 of the shared codec.
#pragma once

// Mode 1 protects a text, any other mode unprotects one; 1 with a new global-memory wide
// string in *result, 0 for an empty text or any failure (result untouched).
int Scr_ProtectString(int mode, const char16_t* text, char16_t** result);
