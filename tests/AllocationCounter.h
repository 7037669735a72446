#pragma once

/** Whether this build counts at all: ThreadSanitizer brings an operator new and delete of
    its own that cannot be replaced beside it, and its runtime does not exist yet when the
    loader first calls malloc. */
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

/** The test program's one allocation counter (AllocationCounter.cpp): every call of malloc,
    and so of operator new, that the calling thread makes while a guard lives is counted.
    Other threads are not, so a timer or a host thread cannot spoil a count. */
namespace allocation_counter
{
class Armed
{
public:
    /** Arms the counter for this thread, from zero. */
    Armed();
    ~Armed();

    /** The allocations counted so far. */
    long count() const;

    Armed (const Armed&) = delete;
    Armed& operator= (const Armed&) = delete;
};
} // namespace allocation_counter
