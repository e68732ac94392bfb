/*
 * One down flag per virtual key's low byte; GetKeyState returns the high bit for held keys.
 */
#include "user/key_state.h"

#include "win32/user.h"

namespace {

bool keysDown[256];

} // namespace

void SetKeyDown(int virtualKey, bool down)
{
    keysDown[virtualKey & 0xFF] = down;
}

SHORT WINAPI GetKeyState(int virtualKey)
{
    return keysDown[virtualKey & 0xFF] ? (SHORT)0x8000 : 0;
}
