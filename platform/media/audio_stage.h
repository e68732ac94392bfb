// A GStreamer element that plays its input faster or slower with the pitch
// following, as if the sample rate changed, and at its own left and right
// gains. Its output leaves in 12.5 ms slices, with the rate and gains read
// again for every slice, so a change is heard at once and neither clicks nor
// jumps. A stream plays straight through until its rate first leaves 1.0,
// and through a variable-rate resampler from then on. Input and output are
// interleaved 32-bit float stereo at the same rate; the output carries its
// own continuous timestamps.
#ifndef SOLVANE_MEDIA_AUDIO_STAGE_H
#define SOLVANE_MEDIA_AUDIO_STAGE_H

#include <gst/gst.h>

GstElement *MakeAudioStage();

// Any thread: what the next slice plays at. A factor of 1.0 is normal speed;
// a gain of 1.0 leaves a channel as it is.
void SetStageRate(GstElement *stage, double factor);
void SetStageGains(GstElement *stage, float left, float right);
// Any thread: the output's device went away. What it refuses from now on
// is dropped once its time has come, so the stream goes on to its end at the
// pace it would have played.
void SetStageOutputLost(GstElement *stage);

// Streaming threads: waits on the element's clock for the moment a frame at
// this running time plays. The stage's timeline starts at running time zero,
// so its timestamps are running times.
void AwaitPlayingTime(GstElement *element, GstClockTime runningTime);

#endif
