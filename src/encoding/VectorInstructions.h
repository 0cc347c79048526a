#pragma once

// Plain declarations only: the AVX2 builds include this, and must take no
// inline function of a shared header with them.

/// Which instructions the vector code may use: the widest the processor has,
/// or the x86-64 baseline's alone (both give the same results).
enum class VectorInstructions { Widest, Baseline };

/// True when `instructions` allow AVX2 and the processor has it.
bool usesAvx2(VectorInstructions instructions);
