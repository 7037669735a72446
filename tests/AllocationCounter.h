#pragma once

#include <atomic>

/** Whether this build counts at all: ThreadSanitizer brings an operator new and delete of
    its own that cannot be replaced beside it. */
#if defined(__SANITIZE_THREAD__)
 #define QTARN_COUNTS_ALLOCATIONS 0
#elif defined(__has_feature)
 #if __has_feature(thread_sanitizer)
  #define QTARN_COUNTS_ALLOCATIONS 0
 #endif
#endif
#ifndef QTARN_COUNTS_ALLOCATIONS
 #define QTARN_COUNTS_ALLOCATIONS 1
#endif

/** Every heap allocation this test process makes while armed is counted; the counting
    operator new and delete live in AllocationTest.cpp. */
namespace allocation_counter
{
extern std::atomic<bool> armed;
extern std::atomic<long> allocations;

/** Arms the counter from zero for its lifetime. */
struct Armed
{
    Armed()
    {
        allocations = 0;
        armed = true;
    }
    ~Armed() { armed = false; }
};
} // namespace allocation_counter
