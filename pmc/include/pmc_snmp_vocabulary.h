// The numbers of an SNMP message as vqpmc reads and writes them: the message versions, the PDU
// types with their context tags, the error statuses and the generic trap the library names.
// Each is named here once; the codec, the sessions, vqpsw and the tests take them from here,
// so that a tag or a status cannot drift between the writer and the reader of a message.
#pragma once

#include <cstdint>

namespace NPmcBer {

// The universal tag of a message, a PDU's var-bind list and each var bind.
constexpr std::uint8_t kSequence = 0x30;

}  // namespace NPmcBer

namespace NPmcSnmpTarget {

// The version field of a message.
enum EVersion : int {
    kUnset = -1,
    kV1 = 0,
    kV2c = 1,
};

}  // namespace NPmcSnmpTarget

namespace NPmcPdu {

// The context tag numbers of the SNMP PDUs.
enum EPduType : int {
    kNoType = -1,
    kGetRequest = 0,
    kGetNextRequest = 1,
    kResponse = 2,
    kSetRequest = 3,
    kTrap = 4,  // the version-1 Trap-PDU; the version-2 trap is read as this too
    kGetBulkRequest = 5,
    kInformRequest = 6,
    kReport = 8,
};
// The SNMPv2-Trap's tag number, which has no type of its own.
constexpr int kTrapV2Number = 7;

// A PDU's tag: constructed, context class, its number.
constexpr std::uint8_t kTagBase = 0xA0;
constexpr std::uint8_t TagOf(int number) {
    return static_cast<std::uint8_t>(kTagBase + number);
}
constexpr std::uint8_t kGetRequestTag = TagOf(kGetRequest);
constexpr std::uint8_t kGetNextRequestTag = TagOf(kGetNextRequest);
constexpr std::uint8_t kResponseTag = TagOf(kResponse);
constexpr std::uint8_t kTrapTag = TagOf(kTrap);
constexpr std::uint8_t kTrapV2Tag = TagOf(kTrapV2Number);
constexpr std::uint8_t kLastTag = TagOf(kReport);

// The generic-trap of a version-1 trap whose meaning its specific-trap gives.
constexpr int kEnterpriseSpecific = 6;

// The status a decoded var bind gets when its PDU failed at another var bind.
constexpr int kOtherVarBindFailed = 100;

}  // namespace NPmcPdu

// The error-status field of a PDU.
namespace NPmcErrorStatus {

enum EStatus : int {
    kNoError = 0,
    kTooBig = 1,
    kNoSuchName = 2,
    kBadValue = 3,
    kReadOnly = 4,
    kGenErr = 5,
    kNoAccess = 6,
    kWrongType = 7,
    kWrongLength = 8,
    kWrongEncoding = 9,
    kWrongValue = 10,
    kNoCreation = 11,
    kInconsistentValue = 12,
    kResourceUnavailable = 13,
    kCommitFailed = 14,
    kUndoFailed = 15,
    kAuthorizationError = 16,
    kNotWritable = 17,
    kInconsistentName = 18,
};
// The largest status a message may carry; a decoder refuses any other.
constexpr int kLast = kInconsistentName;

}  // namespace NPmcErrorStatus
