// Fixed answers of the absent job hook; the record release still frees what a caller holds.
#include "core/services/job_hook.h"

int Sys_JobHookOpen(const void*) {
    return kJobHookNotAvailable;
}

int Sys_JobHookQuery() {
    return kJobHookQueryNotAvailable;
}

int Sys_JobHookGetInfo(int, const WCHAR* first, const WCHAR* second, void* data) {
    if (!first || !second || !data) return kJobHookMissingArgument;
    // The hook's working block is taken and given back, as the hook itself would.
    HGLOBAL block = GlobalAlloc(GPTR, 16);
    if (!block) return kJobHookNoMemory;
    GlobalFree(block);
    return kJobHookNotAvailable;
}

int Sys_JobHookFreeRecord(JobHookRecord* record) {
    if (!record) return kJobHookMissingArgument;
    if (record->buffer) GlobalFree(record->buffer);
    GlobalFree(record);
    return 1;
}

int Sys_FirstUseCheck(HANDLE) {
    return 0;
}
