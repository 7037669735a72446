#pragma once

#include <atomic>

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
