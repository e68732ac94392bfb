// The priority of the streaming threads. A thread that feeds a sound device
// late is heard as a gap, so each asks for realtime scheduling, as desktop
// audio programs do: of the kernel where the user's limits allow it (root,
// or the audio group's RLIMIT_RTPRIO), else of RTKit on the system bus. A
// thread granted neither plays at normal priority.
#ifndef SOLVANE_MEDIA_THREAD_PRIORITY_H
#define SOLVANE_MEDIA_THREAD_PRIORITY_H

// The calling thread; returns whether it now runs at realtime priority.
bool RaiseStreamingThread();

#endif
