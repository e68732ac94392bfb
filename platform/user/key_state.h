// Which keys are held, as the view last reported them; GetKeyState reads it.
#ifndef SOLVANE_PLATFORM_KEY_STATE_H
#define SOLVANE_PLATFORM_KEY_STATE_H

void SetKeyDown(int virtualKey, bool down);

#endif
