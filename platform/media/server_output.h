// A track's output through the desktop's sound server, on the server's own
// client library (the PulseAudio protocol, which PipeWire's pulse service
// speaks too). The decoded samples go to the server untouched, at the file's
// own rate, behind a long buffer that load does not empty; the server applies
// the track's volume, balance and rate as it mixes, so a control is heard at
// once whatever the buffer holds. Where the device has flat volumes (a
// stream's volume would raise the device's), the levels are applied to the
// samples instead, and the device's volume is left alone.
#ifndef SOLVANE_MEDIA_SERVER_OUTPUT_H
#define SOLVANE_MEDIA_SERVER_OUTPUT_H

#include <gst/gst.h>

#include <string>

#include "media/channel_gains.h"

// A sink of interleaved 32-bit float stereo at any rate. It connects to the
// server on its way to READY, and that state change fails when no server
// answers. streamName names the track's stream in the desktop's mixer.
GstElement *MakeServerOutput(const std::string &streamName);

bool IsServerOutput(GstElement *element);

// Any thread: what the stream plays at from now on. Quick moves are merged:
// only a stream's latest values go to the server.
void SetServerOutputLevels(GstElement *output, ChannelGains gains, double rate);

#endif
