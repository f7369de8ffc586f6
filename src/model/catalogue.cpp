// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// The catalogue of zelmodel: the C++ layer's constexpr table and its
// lookup by name or alias (one list, generated from the public CRC
// catalogue), listed, and bound once, on first use, for zelmCatalogueModel.
#include <atomic>
#include <cstring>
#include <string_view>

#include "zelmodel.h"
#include "zeley8/catalogue.hpp"

namespace {

using zel::detail::catalogue_models;
using zel::detail::model_index;
using zel::detail::none;
using zel::detail::params_of;

constexpr size_t model_count = std::size(catalogue_models);

// The bound catalogue, made by the first caller that needs it while any
// other waits: a few microseconds per model, once per process.
struct BoundCatalogue {
    zelmModel models[model_count];
};

BoundCatalogue bound_catalogue;
std::atomic<int> bound_state{0};  // 0 not yet, 1 binding, 2 ready

const BoundCatalogue &bound()
{
    if (bound_state.load(std::memory_order_acquire) == 2)
        return bound_catalogue;
    int expected = 0;
    if (bound_state.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) {
        for (size_t i = 0; i < model_count; i++) {
            const zelmParams p = params_of(catalogue_models[i]);
            zelmBind(&p, &bound_catalogue.models[i]);
        }
        bound_state.store(2, std::memory_order_release);
    } else {
        while (bound_state.load(std::memory_order_acquire) != 2)
            __builtin_ia32_pause();
    }
    return bound_catalogue;
}

} // namespace

extern "C" {

ZELM_API size_t zelmCatalogueSize(void)
{
    return model_count;
}

ZELM_API zelResult zelmCatalogueEntry(size_t index, zelmEntry *entry)
{
    if (entry == nullptr)
        return zelErrNullPointer;
    if (index >= model_count)
        return zelmErrIndex;
    const zel::Model &m = catalogue_models[index];
    *entry = {m.name.data(), params_of(m), m.check, m.residue};
    return zelOk;
}

ZELM_API zelResult zelmFindModel(const char *name, size_t nameLen, size_t *index)
{
    if (name == nullptr || index == nullptr)
        return zelErrNullPointer;
    const size_t i = model_index({name, nameLen});
    if (i == none)
        return zelmErrName;
    *index = i;
    return zelOk;
}

ZELM_API zelResult zelmCatalogueModel(size_t index, const zelmModel **model)
{
    if (model == nullptr)
        return zelErrNullPointer;
    if (index >= model_count)
        return zelmErrIndex;
    *model = &bound().models[index];
    return zelOk;
}

} // extern "C"
