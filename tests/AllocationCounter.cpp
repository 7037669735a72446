// Interposes malloc (handing on to the C library's own) and replaces operator new with one
// that takes its memory from malloc, so that both are counted in one place, whoever else in
// the program brings an operator new (a sanitizer's would not go through malloc).
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
thread_local bool armedHere = false;
thread_local long countHere = 0;
} // namespace

namespace allocation_counter
{
Armed::Armed()
{
    countHere = 0;
    armedHere = true;
}

Armed::~Armed()
{
    armedHere = false;
}

long Armed::count() const
{
    return countHere;
}
} // namespace allocation_counter

// Under AddressSanitizer the memory has to come from its own malloc, or its free takes every
// block for a wild pointer. Exported, so the C library's own calls come here too and pair with
// the free they will be handed to.
#if QTARN_COUNTS_ALLOCATIONS
 #if defined(__SANITIZE_ADDRESS__)
  #define QTARN_NEXT_MALLOC __interceptor_malloc
 #elif defined(__has_feature)
  #if __has_feature(address_sanitizer)
   #define QTARN_NEXT_MALLOC __interceptor_malloc
  #endif
 #endif
 #ifndef QTARN_NEXT_MALLOC
  #define QTARN_NEXT_MALLOC __libc_malloc
 #endif
extern "C" void* QTARN_NEXT_MALLOC (size_t);

extern "C" __attribute__ ((visibility ("default"))) void* malloc (size_t size)
{
    if (armedHere)
        ++countHere;
    return QTARN_NEXT_MALLOC (size);
}

namespace
{
void* allocate (std::size_t size)
{
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size == 0 ? 1 : size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size == 0 ? 1 : size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
#endif
