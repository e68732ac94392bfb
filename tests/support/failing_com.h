// COM start that can be made to fail: the tests link CoInitialize wrapped
// (-Wl,--wrap with its C++ name), and the wrapper reports an armed failure once.
#ifndef SOLVANE_TESTS_FAILING_COM_H
#define SOLVANE_TESTS_FAILING_COM_H

#include "win32/com.h"

// The failure the next CoInitialize on any thread reports.
void FailNextCoInitialize(HRESULT failure);

#endif
