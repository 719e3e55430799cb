// The stamps store as the built-in rules ask it: the user's own stamps and the built-ins, never
// only the built-ins, since a rule asks about the stamp the user chose.
#include "core/rules/stamp_store_hooks.h"

#include <atomic>

#include "core/model/model_file.h"
#include "core/storage/stamp_store.h"

namespace {

std::atomic<const StampStoreAnswers*> g_answers{nullptr};

constexpr int kUserAndBuiltinStamps = 0;

}  // namespace

int Rule_CountStoredStamps(HANDLE printer, DWORD* count, ModelHandle* model) {
    if (const StampStoreAnswers* a = g_answers.load(std::memory_order_acquire))
        return a->count(printer, count, model);
    return Usr_CountStamps(printer, count, model);
}

int Rule_GetStoredStamp(HANDLE printer, const WCHAR* name, StampRecord* record,
                        ModelHandle* model) {
    if (const StampStoreAnswers* a = g_answers.load(std::memory_order_acquire))
        return a->get(printer, name, record, model);
    return Usr_GetStamp(printer, name, record, kUserAndBuiltinStamps, model);
}

int Rule_StoredStampExists(HANDLE printer, const WCHAR* name, ModelHandle* model) {
    if (const StampStoreAnswers* a = g_answers.load(std::memory_order_acquire))
        return a->exists(printer, name, model);
    return Usr_StampExists(printer, name, model);
}

void Rule_SetStampStoreForTests(const StampStoreAnswers* answers) {
    g_answers.store(answers, std::memory_order_release);
}
