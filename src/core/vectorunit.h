#pragma once

namespace corvane {

// Clears the upper halves of the AVX registers where the processor has them. Some library code
// (Qt building the system time zone, and more on the way from a window to the study model) leaves
// them in use, and until something clears them every SSE instruction pays for the mix: on an
// AVX-512 Xeon the memory model's arithmetic ran fifteen times slower. Long runs of arithmetic
// call it before they start.
void ClearUpperVectorHalves();

} // namespace corvane
