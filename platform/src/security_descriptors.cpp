// Absolute security descriptors with a discretionary access list of access-allowed entries,
// built as the callers lay them out in their own memory. The layer runs one identity, so a
// named object checks an open against what its list grants at all.
#include <cstring>

#include "security_internal.h"
#include "win/errors.h"
#include "win/kernel_base.h"

namespace plat {

// Lets callers build an access list in their own memory and reads back the rights it grants. The
// order is InitializeAcl, AddAccessAllowedAce for each entry, then SetSecurityDescriptorDacl on an
// initialized descriptor; AccessListRights later walks the entries and ORs their masks, ignoring
// which SID each one names. An empty list yields true with no rights, unlike a missing list, which
// yields false and leaves the output untouched.
bool AccessListRights(const SECURITY_ATTRIBUTES* attributes, DWORD* rights) {
    if (!attributes || !attributes->lpSecurityDescriptor) return false;
    const auto* descriptor =
        static_cast<const SECURITY_DESCRIPTOR*>(attributes->lpSecurityDescriptor);
    if (!(descriptor->Control & SE_DACL_PRESENT) || !descriptor->Dacl) return false;
    const ACL* acl = descriptor->Dacl;
    const BYTE* at = reinterpret_cast<const BYTE*>(acl + 1);
    const BYTE* end = reinterpret_cast<const BYTE*>(acl) + acl->AclSize;
    *rights = 0;
    for (WORD i = 0; i < acl->AceCount && at + sizeof(ACE_HEADER) <= end; ++i) {
        ACE_HEADER header;
        memcpy(&header, at, sizeof header);
        // An entry smaller than its own header would stall the walk, and one running past the end
        // cannot be read; either stops it, keeping the rights gathered so far.
        if (header.AceSize < sizeof(ACE_HEADER) || at + header.AceSize > end) break;
        if (header.AceType == ACCESS_ALLOWED_ACE_TYPE && header.AceSize >= 8) {
            ACCESS_MASK mask;
            memcpy(&mask, at + sizeof header, sizeof mask);
            *rights |= mask;
        }
        at += header.AceSize;
    }
    return true;
}

}  // namespace plat

extern "C" {

BOOL WINAPI InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR descriptor, DWORD revision) {
    if (!descriptor || revision != SECURITY_DESCRIPTOR_REVISION) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    memset(descriptor, 0, sizeof *descriptor);
    descriptor->Revision = SECURITY_DESCRIPTOR_REVISION;
    return TRUE;
}

BOOL WINAPI SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR descriptor, BOOL present, PACL dacl,
                                      BOOL) {
    if (!descriptor || descriptor->Revision != SECURITY_DESCRIPTOR_REVISION) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Only the pointer is stored, so the list must outlive the descriptor's use. Present with a
    // null list sets the flag, yet AccessListRights still treats it as no list.
    descriptor->Dacl = present ? dacl : nullptr;
    if (present)
        descriptor->Control |= SE_DACL_PRESENT;
    else
        descriptor->Control &= static_cast<WORD>(~SE_DACL_PRESENT);
    return TRUE;
}

BOOL WINAPI InitializeAcl(PACL acl, DWORD length, DWORD revision) {
    // The length covers the header and the room for entries, and must fit the 16-bit AclSize.
    if (!acl || length < sizeof(ACL) || length > 0xFFFF || revision != ACL_REVISION) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    memset(acl, 0, sizeof *acl);
    acl->AclRevision = ACL_REVISION;
    acl->AclSize = static_cast<WORD>(length);
    return TRUE;
}

BOOL WINAPI AddAccessAllowedAce(PACL acl, DWORD revision, DWORD mask, PSID sid) {
    if (!acl || revision != ACL_REVISION || !sid || !IsValidSid(sid)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    BYTE* at = reinterpret_cast<BYTE*>(acl + 1);
    BYTE* end = reinterpret_cast<BYTE*>(acl) + acl->AclSize;
    // The list does not record where its free space starts, so step over each existing entry to
    // find it.
    for (WORD i = 0; i < acl->AceCount; ++i) {
        ACE_HEADER header;
        memcpy(&header, at, sizeof header);
        at += header.AceSize;
    }
    const DWORD sidLength = GetLengthSid(sid);
    // Four bytes of header, four of mask, then the SID, rounded up to a multiple of 4: a 16-byte
    // SID gives (8 + 16 + 3) & ~3 = 24.
    const DWORD size = (8 + sidLength + 3) & ~3u;
    if (at + size > end) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    ACE_HEADER header{ACCESS_ALLOWED_ACE_TYPE, 0, static_cast<WORD>(size)};
    memset(at, 0, size);
    memcpy(at, &header, sizeof header);
    memcpy(at + sizeof header, &mask, sizeof mask);
    memcpy(at + 8, sid, sidLength);
    ++acl->AceCount;
    return TRUE;
}
}
