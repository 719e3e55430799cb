// The vocabulary of the PJL job header: its result codes, the model capability bits it tests
// and its pseudo identifiers. Each number is named once here; the writers and their tests use
// the names, and those of the settings it reads from setting_ids.h.
#pragma once

#include <windows.h>

#include "setting_ids.h"

// Results of the header writers: a byte count, or one of these.
enum PjlResult : int {
    kPjlBadRecord = -110,         // a command record cannot be read or released
    kPjlNoCommand = -120,         // a command record without command text
    kPjlNoValue = -130,           // neither a setting nor a fixed value
    kPjlNoSizes = -140,           // no base header size, no fax size factors
    kPjlBadComparison = -160,     // a condition's comparison kind is unknown
    kPjlBadValueType = -170,      // a condition or value of an unknown type
    kPjlBadEqualityKind = -175,   // a text or on/off condition compared other than = or !=
    kPjlUnreadable = -210,        // a setting cannot be read, or is asked with an unknown type
    kPjlUnprintable = -220,       // a setting of a type that has no text form
    kPjlBadSize = -230,           // a value whose byte size does not fit its type
    kPjlNoRoom = -310,            // no output, or the bytes do not fit it
    kPjlNegativeLength = -320,    // a text of negative length
    kPjlConversionFailed = -340,  // a text could not be converted
    kPjlUnknownSetting = -410,    // a DDMID outside the identifier table
    kPjlTypeMismatch = -420,      // a condition whose type differs from the setting's
    kPjlMissingArgument = -440,   // a value writer called without what it needs
    kPjlBadConnector = -450,      // a condition with an unknown connector
    kPjlHelperFailed = -510,      // an extension-library entry is missing or fails
    kPjlNotInModel = -610,        // see the writers: no JOB MODE record, paper, form, range...
    kPjlBadNameSource = -620,     // setting 335 is neither 0 nor 1
};

// Capability bits of the model (0xFFFF0000 + n, as Ddd_TestCapabilityBit takes them).
namespace pjl_cap {
inline constexpr DWORD Bit(DWORD n) {
    return 0xFFFF0000u + n;
}
inline constexpr DWORD kDoubleByteNames = Bit(1);  // document names may hold DBCS characters
inline constexpr DWORD kNupAttribute = Bit(2);
inline constexpr DWORD kHostAddressAttribute = Bit(3);
inline constexpr DWORD kOutputByTray = Bit(4);  // the output code follows setting 265 first
inline constexpr DWORD kCopiesByPrinterA = Bit(16);
inline constexpr DWORD kCopiesByPrinterB = Bit(17);
inline constexpr DWORD kWrappedAttributes = Bit(18);  // "@PJL SET JOBATTR=" and "@PJL EOJ"
inline constexpr DWORD kHostNameAttribute = Bit(21);  // also the owner kind code 5
inline constexpr DWORD kOwnerTextSettings = Bit(25);  // owner text from settings 5164-5183
inline constexpr DWORD kBookletAttribute = Bit(26);
inline constexpr DWORD kNoBookletForAccountJobs = Bit(42);
inline constexpr DWORD kFaxEncryptedEntries = Bit(30);  // "@FAEN=" lines, protected texts
inline constexpr DWORD kBookletByKind = Bit(45);        // booklet told by setting 465, not 1328
}  // namespace pjl_cap

// Pseudo identifiers whose values only the header knows: they stand in the model's command
// records where a setting identifier would, but name no setting of the table.
namespace pjl_id {
inline constexpr WORD kUserName = 8193;       // the user's name
inline constexpr WORD kDelayedTime = 32784;   // the delayed-print time
inline constexpr WORD kDocumentName = 36902;  // the job's document name
}  // namespace pjl_id

// Job types of setting 334 that the header tells apart.
inline constexpr DWORD kPjlJobTypeAccount = 3;
inline constexpr DWORD kPjlJobTypeFax = 5;
