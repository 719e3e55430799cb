// Opening crafted model files in memory for the reader's and the queries' tests.
#pragma once

#include <memory>

#include "core/model/model_file.h"
#include "modelgen/model_writer.h"

struct ModelCloser {
    void operator()(ModelHandle* h) const { Ddd_CloseModel(h); }
};
using ModelPtr = std::unique_ptr<ModelHandle, ModelCloser>;

inline ModelPtr OpenInMemory(const modelgen::Bytes& model, const modelgen::Bytes* base = nullptr) {
    return ModelPtr(Ddd_OpenModelFromMemory(model.data(), static_cast<DWORD>(model.size()),
                                            base ? base->data() : nullptr,
                                            base ? static_cast<DWORD>(base->size()) : 0));
}
