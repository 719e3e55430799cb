// The stamps store as the built-in rules see it until the store itself is linked in: empty.
#include "core/rules/stamp_store_seam.h"

#include <atomic>

namespace {

// Each store call loads this pointer with acquire, pairing with the release in
// Rule_SetStampStoreForTests, and answers as an empty store while it is null.
std::atomic<const StampStoreAnswers*> g_answers{nullptr};

}  // namespace

int Rule_CountStoredStamps(HANDLE printer, WORD* count, ModelHandle* model) {
    // Tested before the answers are asked, so they never receive a null count.
    if (!count) return 0;
    if (const StampStoreAnswers* a = g_answers.load(std::memory_order_acquire))
        return a->count(printer, count, model);
    *count = 0;
    return 1;
}

int Rule_GetStoredStamp(HANDLE printer, const WCHAR* name, BYTE* record, ModelHandle* model) {
    if (const StampStoreAnswers* a = g_answers.load(std::memory_order_acquire))
        return a->get(printer, name, record, model);
    // The record is left untouched, so its bytes mean nothing unless the call succeeded.
    return kStampNotFound;
}

int Rule_StoredStampExists(HANDLE printer, const WCHAR* name, ModelHandle* model) {
    if (const StampStoreAnswers* a = g_answers.load(std::memory_order_acquire))
        return a->exists(printer, name, model);
    return kStampNotFound;
}

void Rule_SetStampStoreForTests(const StampStoreAnswers* answers) {
    g_answers.store(answers, std::memory_order_release);
}
