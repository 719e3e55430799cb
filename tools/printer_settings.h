// vqprinter's settings command: a printer's device settings (the printer-level record the
// device settings sheet keeps) and its document defaults (its DEVMODE) listed or changed by
// setting identifier.
#pragma once

#include <string>
#include <vector>

// Lists every setting of the record with its value when `assignments` is empty; else applies
// each "<identifier>=<value>" and stores the device settings as the device sheet does and the
// document defaults as the printer's global DEVMODE. Nothing is stored unless every assignment
// is taken. An exit status, with the reason on standard error.
int PrinterSettings(const std::string& printer, const std::vector<std::string>& assignments);
