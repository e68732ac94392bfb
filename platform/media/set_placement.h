// Where a later stream of a set puts its file's first frame so that it
// sounds its delay after another stream of the set: measured by the server
// rather than by the clock, as PipeWire starts a stream only on a graph
// cycle (5 to 21 ms apart) and PulseAudio when it has rewound its device.
// Both streams are timed by the server at once; where each is heard then,
// and the time between their due frames, say where the later one's first
// frame goes.
#ifndef SOLVANE_MEDIA_SET_PLACEMENT_H
#define SOLVANE_MEDIA_SET_PLACEMENT_H

#include <pulse/pulseaudio.h>

#include <cstdint>

class ServerConnection;

// A stream of the set whose file's first frame is placed: bytes into the
// stream, and the time it was due (the monotonic clock's, in nanoseconds).
struct SetMark {
    pa_stream *stream;
    int64_t firstByte;
    uint64_t dueNs;
};

// The loop's lock held, released while the server answers. The byte of
// stream at which a frame due at dueNs sounds on the mark's timeline; false
// while either stream is not playing or the server's timing cannot be had,
// or when the mark's stream moved on between its timings (the two streams'
// were not of one cycle): asking again is worth it.
bool PlaceAgainst(ServerConnection &connection, const SetMark &mark, pa_stream *stream, uint64_t dueNs,
                  int64_t *firstByte);

#endif
