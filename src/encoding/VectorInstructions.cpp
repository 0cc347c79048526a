/*
 * Decides once per run whether the vector code may take the AVX2 path.
 */
#include "VectorInstructions.h"

bool usesAvx2(VectorInstructions instructions)
{
#ifdef POSTPARK_AVX2
    // The processor is asked on the first call only; later calls reuse the answer.
    static const bool processorHasAvx2 = __builtin_cpu_supports("avx2");
    return processorHasAvx2 && instructions == VectorInstructions::Widest;
#else
    (void)instructions;
    return false;
#endif
}
