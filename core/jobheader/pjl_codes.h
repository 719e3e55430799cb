// The vocabulary of the PJL job header: its result codes, the model capability bits it tests
// and the settings it reads by identifier. Each number is named once here; the writers and
// their tests use the names.
#pragma once

#include <windows.h>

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

// Settings the header reads or writes by identifier, and the pseudo identifiers whose values
// only the header knows (not in the identifier table).
namespace pjl_id {
inline constexpr WORD kCopies = 12;
inline constexpr WORD kDefaultSource = 13;
inline constexpr WORD kCollate = 18;
inline constexpr WORD kOutputTray = 265;
inline constexpr WORD kAccountItem = 266;  // its item text is the owner record's account
inline constexpr WORD kPagesPerSheet = 295;
inline constexpr WORD kLayoutKind = 296;
inline constexpr WORD kOwnerTimeFlag = 320;
inline constexpr WORD kLayout = 321;      // 1: N-up kinds of setting 296, 2: booklet
inline constexpr WORD kOnceText = 329;    // an 8-bit text sent with one job only
inline constexpr WORD kJobType = 334;     // 3 account, 4 delayed, 5 fax
inline constexpr WORD kNameSource = 335;  // 0: setting 1831, 1: the document name
inline constexpr WORD kFilteredMode = 336;
inline constexpr WORD kFilteredAccount = 338;
inline constexpr WORD kOneTimeFile = 375;
inline constexpr WORD kFaxDestinationCount = 380;
inline constexpr WORD kOutputBinKind = 388;
inline constexpr WORD kTrayPairFirst = 404;  // 404-406 with 407-409: trays fed by setting 412
inline constexpr WORD kTrayFeedFirst = 407;
inline constexpr WORD kFeedSource = 409;  // 4: feed by setting 412, 264: by setting 413
inline constexpr WORD kPaperA = 410;
inline constexpr WORD kPaperB = 411;
inline constexpr WORD kFeedA = 412;
inline constexpr WORD kFeedB = 413;
inline constexpr WORD kZeroPaddedText = 435;
inline constexpr WORD kFeedDefault = 438;
inline constexpr WORD kBookletAttrSwitch = 446;
inline constexpr WORD kDelayHour = 451;
inline constexpr WORD kDelayMinute = 452;
inline constexpr WORD kBookletKind = 465;
inline constexpr WORD kOwnerDataSwitch = 1321;
inline constexpr WORD kBooklet = 1328;
inline constexpr WORD kHideUser = 1333;
inline constexpr WORD kFaxAnswerFile = 1799;
inline constexpr WORD kFaxTimeSwitch = 1800;
inline constexpr WORD kFaxHour = 1801;
inline constexpr WORD kFaxMinute = 1802;
inline constexpr WORD kFaxResolution = 1803;
inline constexpr WORD kJobName = 1831;
inline constexpr WORD kPageListFirst = 1834;  // 1834-1853
inline constexpr WORD kPageListLast = 1853;
inline constexpr WORD kFaxHeader = 1859;
inline constexpr WORD kFaxReport = 1860;
inline constexpr WORD kFaxSecret = 1865;
inline constexpr WORD kOptionA = 4099;
inline constexpr WORD kOptionB = 4123;
inline constexpr WORD kFaxLineSetting = 4111;
inline constexpr WORD kFaxKit = 4125;
inline constexpr WORD kOwnerUser = 5121;
inline constexpr WORD kOwnerKind = 5127;
inline constexpr WORD kFaxFirstLinePrefix = 5141;  // 5141-5145: the destination lines' prefixes
inline constexpr WORD kFaxFirstLineFlag = 5142;
inline constexpr WORD kFaxSecondLinePrefix = 5143;
inline constexpr WORD kFaxSecondLineFlag = 5144;
inline constexpr WORD kFaxNoLineFlag = 5145;
inline constexpr WORD kOwnerInput = 5150;
inline constexpr WORD kOwnerAlternate = 5163;  // selects the alternate owner settings
inline constexpr WORD kOwnerAskDefault = 5164;
inline constexpr WORD kOwnerAskAlternate = 5165;
inline constexpr WORD kOwnerText = 5174;
inline constexpr WORD kOwnerKindAlternate = 5178;
inline constexpr WORD kOwnerUnknown = 5183;
inline constexpr WORD kUserKnown = 5203;
inline constexpr WORD kUserName = 8193;  // pseudo: the user's name
inline constexpr WORD kInterfaceVersion = 8205;
inline constexpr WORD kDelayedTime = 32784;   // pseudo: the delayed-print time
inline constexpr WORD kDocumentName = 36902;  // pseudo: the job's document name
}  // namespace pjl_id

// Job types of setting 334 that the header tells apart.
inline constexpr DWORD kPjlJobTypeAccount = 3;
inline constexpr DWORD kPjlJobTypeFax = 5;
