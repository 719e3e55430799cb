// The shared log of DllMain notifications: a library of its own, so the test program and the
// dlopen'ed test library see one copy.
#include "library_testlog.h"

#include <utility>
#include <vector>

namespace {
std::vector<std::pair<DWORD, HINSTANCE>> g_log;
int g_refuse = 0;
}  // namespace

extern "C" {
void TestLog_Record(DWORD reason, HINSTANCE instance) {
    g_log.emplace_back(reason, instance);
}
int TestLog_Count(void) {
    return static_cast<int>(g_log.size());
}
DWORD TestLog_Reason(int index) {
    return g_log.at(static_cast<size_t>(index)).first;
}
HINSTANCE TestLog_Instance(int index) {
    return g_log.at(static_cast<size_t>(index)).second;
}
void TestLog_Clear(void) {
    g_log.clear();
    g_refuse = 0;
}
void TestLog_SetRefuseAttach(int refuse) {
    g_refuse = refuse;
}
int TestLog_RefuseAttach(void) {
    return g_refuse;
}
}
