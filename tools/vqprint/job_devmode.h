// The JobDevmode vqprint hands the renderer, built as the interface library builds one for a
// device context without an application DEVMODE: the printer's stored settings in a settings
// container, followed by the tail that marks the form and carries the page margins.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "page_description.h"

struct JobSettings {
    std::vector<BYTE> devmode;          // 5464 bytes
    std::vector<BYTE> printerSettings;  // the 4744-byte printer-level record
};

// False with the reason when the printer's model data cannot be opened or filled. An
// application's DEVMODE, when given, is merged in as the driver merges one at CreateDC.
bool BuildJobSettings(const std::u16string& printer, JobSettings* settings, std::string* why,
                      const DEVMODEW* application = nullptr);

// Where a description changed the device record, the interface library must take the job's own
// record instead of the printer's stored one, which it loads at the document's start: the
// record goes into a document-property file of the user's driver data folder that setting 374
// names, as an application hands its own over. Nothing is done for an unchanged record. False
// with the reason; `file` is the file written (to be deleted after the job) or empty.
bool HandOverDeviceRecord(const std::vector<BYTE>& printerDevmode, JobSettings* settings,
                          std::u16string* file, std::string* why);

// A description's setting written into the JobDevmode as an application writes its DEVMODE:
// only settings of the DriverDevmode, a number within its type or a text that fits its field.
// False with the reason; nothing is written then.
bool ApplyJobSetting(const plat::host::SettingLine& setting, std::vector<BYTE>* devmode,
                     std::vector<BYTE>* printerSettings, std::string* why);
