/*
 * Deleters that hand each pointer type back to the Ddd_ call that releases it, so the smart
 * pointers in the header work without the reader's own headers.
 */
#include "core/model/model_owners.h"

#include "core/model/model_data.h"
#include "core/model/model_file.h"
#include "core/model/model_records.h"

void ModelCloser::operator()(ModelHandle* model) const {
    Ddd_CloseModel(model);
}

void RecordFreer::operator()(ModelRecord* record) const {
    Ddd_FreeRecord(&record, -1);
}

void ModelBlockFreer::operator()(void* block) const {
    Ddd_FreeBlock(block);
}

void ItemCopyFreer::operator()(ItemCopy* copy) const {
    Ddd_FreeFeatureItem(&copy);
}
