// vqdialog's sheet mode: a printer's document sheet (as the shell's "Printing Preferences") or
// device sheet (as its Properties) opened through the printer's interface library and the
// common property-sheet host, a script applied as a user would, OK pressed, and what changed
// printed by setting identifier.
#pragma once

#include <istream>
#include <string>

// 0 when the sheet opened and closed; else 1 with the reason in `error`. With `jobFile` the
// document sheet's output DEVMODE is written there.
int RunPrinterSheet(bool document, const std::string& printer, std::istream* script,
                    const std::string& jobFile, std::string* error);
