#include "failing_com.h"

#include <atomic>

namespace {

std::atomic<HRESULT> nextFailure{S_OK};

} // namespace

// The linker's names for the program's CoInitialize (C++ linkage) and for
// the wrapper that stands in for it.
extern "C" HRESULT __real__Z12CoInitializePv(LPVOID reserved);

extern "C" HRESULT __wrap__Z12CoInitializePv(LPVOID reserved)
{
    HRESULT failure = nextFailure.exchange(S_OK);
    return FAILED(failure) ? failure : __real__Z12CoInitializePv(reserved);
}

void FailNextCoInitialize(HRESULT failure)
{
    nextFailure = failure;
}
