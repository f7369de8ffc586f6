// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// libzelmodel from many threads at once: the first use of the bound
// catalogue by all of them together (it is made once, and every thread
// sees it whole), then threads binding models of their own and sharing
// bound ones, against the reference.  Small, as it runs under
// ThreadSanitizer too.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "model_test_util.h"

namespace {

using namespace model_test;

constexpr int thread_count = 8;

// Starts `body(t)` on thread_count threads released together.
template <class Body>
void run_together(Body body)
{
    std::atomic<int> waiting{thread_count};
    std::vector<std::thread> threads;
    for (int t = 0; t < thread_count; t++)
        threads.emplace_back([&, t] {
            waiting.fetch_sub(1);
            while (waiting.load() != 0)
                std::this_thread::yield();
            body(t);
        });
    for (std::thread &th : threads)
        th.join();
}

// First in this program, so that the threads are the first to ask: each
// gets the same bound model for every entry, and each model gives its
// entry's check.
TEST(ModelThreads, FirstUseOfTheBoundCatalogueFromEveryThread)
{
    const size_t size = zelmCatalogueSize();
    std::vector<std::vector<const zelmModel *>> seen(thread_count, std::vector<const zelmModel *>(size));
    std::vector<int> failures(thread_count);
    run_together([&](int t) {
        for (size_t k = 0; k < size; k++) {
            const size_t i = (k + static_cast<size_t>(t) * 7) % size;  // each thread from elsewhere
            zelmEntry e{};
            uint64_t crc = 0;
            if (zelmCatalogueModel(i, &seen[t][i]) != zelOk || zelmCatalogueEntry(i, &e) != zelOk ||
                zelmCRC_8u(seen[t][i], check_digits, 9, &crc) != zelOk || crc != e.check)
                failures[t]++;
        }
    });
    for (int t = 0; t < thread_count; t++) {
        EXPECT_EQ(failures[t], 0) << "thread " << t;
        EXPECT_EQ(seen[t], seen[0]) << "thread " << t;
    }
}

// Every thread binds random models and computes, and all compute on models
// bound before they started, shared for reading; each result against the
// reference, computed beforehand.
TEST(ModelThreads, BindingAndComputingAtOnce)
{
    const uint64_t seed = test_seed();
    SCOPED_TRACE(seed_note(seed));
    std::mt19937_64 rng(seed);
    const std::vector<uint8_t> msg = random_bytes(rng, 3000);
    constexpr int own_models = 16;
    std::vector<std::vector<Model>> models(thread_count);
    std::vector<std::vector<uint64_t>> want(thread_count);
    for (int t = 0; t < thread_count; t++) {
        for (int i = 0; i < own_models; i++) {
            models[t].push_back(random_model(rng));
            want[t].push_back(model_ref::crc(models[t][i], msg.data(), msg.size()));
        }
    }
    std::vector<zelmModel> shared;
    for (int t = 0; t < thread_count; t++)
        shared.push_back(bind(models[t][0]));

    std::vector<int> failures(thread_count);
    run_together([&](int t) {
        for (int i = 0; i < own_models; i++) {
            const zelmParams p = params_of(models[t][i]);
            zelmModel model;
            zelmState state;
            uint64_t one_shot = 0, pieces = 0;
            const bool fine = zelmBind(&p, &model) == zelOk &&
                              zelmCRC_8u(&model, msg.data(), msg.size(), &one_shot) == zelOk &&
                              zelmStart(&model, &state) == zelOk &&
                              zelmUpdate_8u(&model, &state, msg.data(), 1000) == zelOk &&
                              zelmUpdate_8u(&model, &state, msg.data() + 1000, msg.size() - 1000) == zelOk &&
                              zelmFinish(&model, &state, &pieces) == zelOk;
            failures[t] += !fine || one_shot != want[t][i] || pieces != want[t][i];
            const int other = (t + i) % thread_count;
            uint64_t crc = 0;
            failures[t] += zelmCRC_8u(&shared[other], msg.data(), msg.size(), &crc) != zelOk || crc != want[other][0];
        }
    });
    for (int t = 0; t < thread_count; t++)
        EXPECT_EQ(failures[t], 0) << "thread " << t;
}

} // namespace
