#include "base/set_timeline.h"
#include "win32/base.h"

// Blocks the calling thread, as on Windows: the panel's thread handles no
// messages meanwhile. Between a set's starts it ends early, the set's next
// graph holding its sound until the Sleep's end.
void WINAPI Sleep(DWORD milliseconds)
{
    SleepInSet(milliseconds);
}
