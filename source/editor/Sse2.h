#pragma once

// The editor's pixel loops take SSE2 where the target has it (every x86-64) and fall back to
// plain loops elsewhere.
#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
 #define QTARN_SSE2 1
#else
 #define QTARN_SSE2 0
#endif
