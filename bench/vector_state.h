// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// The caller's vector state, as a real process leaves it: after AVX or
// AVX-512 code that returns without vzeroupper, the upper halves of the
// vector registers are dirty, and on many processors every legacy-SSE
// instruction then waits for its destination's previous value.
#ifndef ZEL_BENCH_VECTOR_STATE_H
#define ZEL_BENCH_VECTOR_STATE_H

namespace bench {

// How this processor's upper state is dirtied (one AVX-512 instruction
// where it has AVX-512, one 256-bit AVX instruction where it has only AVX),
// or null where it has neither.
const char *dirtying_instruction();

// Leaves the upper halves dirty with non-zero contents, so that no state
// save and restore of the kernel returns them to the clean state.
void dirty_upper_state();

// Returns the upper halves to the clean state (vzeroupper), where the
// processor has AVX: the state the previous batch or a peer's AVX code left
// is not carried into a clean batch.
void clean_upper_state();

// 1 if the upper state is in use (dirty), 0 if clean, -1 if the processor
// cannot tell (XGETBV with ECX = 1 is missing).
int upper_state_in_use();

} // namespace bench

#endif
