// The numbers that the printer model's data files ("DDD") and the settings records share: record
// kinds, value types, header attribute ids and the results of the model reader. Named once here
// for the reader, the model writer of the tools, the sample model and the settings dictionary,
// which stores values under the same value types.
#pragma once

#include <cstdint>

namespace ddd {

// Kinds of the records of a model data file; kinds from 517 up exist only in memory.
enum RecordKind : std::uint16_t {
    kKindHeader = 1,
    kKindDeviceFeature = 3,  // settings 0x1001-0x110A
    kKindFeature = 4,        // every other setting
    kKindTrayA = 5,
    kKindTrayB = 6,
    kKindRuleA = 7,
    kKindRuleB = 8,
    kKindPicture = 9,
    kKindPaper = 10,
    kKindDeviceFont = 11,
    kKindBitmap = 12,
    kKindDeviceItem = 13,  // items of kind-3 features
    kKindItem = 14,        // items of kind-4 features
    kKindPjlCommand = 15,
    kKindDataBlock = 16,
    kKindSizePair = 17,
    kKindItemPicture = 18,
    kKindMedia = 19,
    kKindValueArray = 20,
    kKindPreset = 21,
    kKindDeviceQuery = 22,
    kKindTrayMap = 23,
    kKindRuleTerm = 517,
    kKindTriple = 518,
    kKindSizePairValue = 519,
    kKindPictureData = 522,
    kKindItemCopy = 523,
};
constexpr std::uint16_t kFirstFileKind = kKindDeviceFeature;
constexpr std::uint16_t kLastFileKind = kKindTrayMap;

// Value types of settings and of model values (DdmValueType). Texts are UTF-16 in settings
// records and string fields in model files; a float occurs only in model data.
enum ValueType : std::uint8_t {
    kTypeFlag32 = 1,
    kTypeInt16 = 2,
    kTypeUint16 = 3,
    kTypeInt32 = 4,
    kTypeUint32 = 5,
    kTypeText = 6,
    kTypeFloat = 7,
    kTypeByte = 8,
    kTypeFont = 9,
    kTypeLong32 = 10,
    kTypeList = 128,  // a rule term's value: the number of a value-array record
};

// Header attributes the driver reads by id (ids 0-41; 42 stands for "not found").
enum AttributeId : std::uint16_t {
    kAttrLength = 0,
    kAttrModelBitmap = 1,
    kAttrPjlBaseSize = 2,
    kAttrMaxCopies = 4,
    kAttrColorClass = 5,
    kAttrDevmodeSwitch = 7,
    kAttrDeviceSettingMask = 12,
    kAttrColorProfile = 13,
    kAttrPrintRate = 16,
    kAttrModelString0 = 17,  // model strings 0-5 are attributes 17-22
    kAttrFaxClass = 23,
    kAttrFaxFactorA = 24,
    kAttrFaxFactorB = 25,
    kAttrCapabilityWord0 = 26,
    kAttrOpenDocument = 29,
    kAttrRegistryKeyPath = 30,
    kAttrVersionTitle = 31,  // 31, 32 and 38: texts of the version dialog
    kAttrVersionText = 32,
    kAttrUserKeyPrefix = 33,
    kAttrPageValues = 34,  // 16-bit values read whole by a settings page
    kAttrResourceLibraries = 35,
    kAttrMoreStrings = 36,
    kAttrDeviceConfigText = 37,  // handed to the device auto-configuration module
    kAttrVersionModel = 38,
    kAttrCapabilityWord1 = 39,
    kAttrSecondBitmap = 40,
    kAttrPaperListMax = 41,
};
constexpr std::uint16_t kAttributeCount = 42;

// Paper codes with a meaning of their own: the first user-defined paper, and the output paper
// code that stands for the document's own paper.
inline constexpr std::uint16_t kPaperFirstUser = 262;
inline constexpr std::uint16_t kPaperAsDocument = 267;

// Pseudo setting identifiers by which the model reader is asked for a record of a kind keyed by
// a value (a paper code, tray code or media code) rather than by a setting.
inline constexpr std::uint16_t kPseudoPaper = 0x8001;      // kind 10, keyed by paper code
inline constexpr std::uint16_t kPseudoTray = 0x8002;       // kind 5, keyed by tray code
inline constexpr std::uint16_t kPseudoMediaType = 0x8003;  // kind 6, keyed by media type
inline constexpr std::uint16_t kPseudoMedia = 0x800B;      // kind 19, keyed by media code

}  // namespace ddd

// Results of the model reader's file-level calls.
inline constexpr int kDddOk = 0;
inline constexpr int kDddBad = 1;  // bad argument, bad or refused data, failed read
inline constexpr int kDddNotFound = 2;
inline constexpr int kDddNoMemory = 4;

// Errors that the ModelHandle-level calls report beside their answer of 1 (done) or 0.
inline constexpr int kDddErrorNone = 0;
inline constexpr int kDddErrorOther = 1;
inline constexpr int kDddErrorMissing = 2;  // the model lacks what was asked
inline constexpr int kDddErrorMemory = 3;
