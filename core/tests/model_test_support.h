// Opening crafted model files in memory for the reader's and the queries' tests.
#pragma once

#include <memory>

#include "core/model/model_file.h"
#include "core/model/model_owners.h"
#include "modelgen/model_writer.h"

inline ModelPtr OpenInMemory(const modelgen::Bytes& model, const modelgen::Bytes* base = nullptr) {
    return ModelPtr(Ddd_OpenModelFromMemory(model.data(), static_cast<DWORD>(model.size()),
                                            base ? base->data() : nullptr,
                                            base ? static_cast<DWORD>(base->size()) : 0));
}
