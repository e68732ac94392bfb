// Where a rendered file's sound goes. The device is the desktop's sound
// server, which applies the file's levels and rate itself
// (media/server_output.h); else ALSA, behind the audio stage that applies
// them (media/audio_stage.h); when neither opens, a silent output paced in
// real time plays instead, so the graph still runs to its end. The choice is made for
// every file rendered, so a server that comes back is heard from the next
// render on. SOLVANE_AUDIO=null asks for the silent output,
// SOLVANE_AUDIO=capture:DIR for WAV files on one shared timeline.
#ifndef SOLVANE_MEDIA_AUDIO_OUTPUT_H
#define SOLVANE_MEDIA_AUDIO_OUTPUT_H

#include <gst/gst.h>

#include <string>

#include "media/channel_gains.h"

// Adds an output to bin after `from`, which gives the file's sound as
// interleaved float stereo at its own rate, and brings it to the bin's
// state. name says which graph and file it serves, for the capture file's
// name; streamName names the file in the desktop's mixer. Returns what takes
// the file's levels and rate (SetOutputLevels), or null when not even the
// silent output can be made here.
GstElement *AttachAudioOutput(GstElement *bin, GstElement *from, const std::string &name,
                              const std::string &streamName);

// Any thread: what the file plays at from now on. controls is what
// AttachAudioOutput returned.
void SetOutputLevels(GstElement *controls, ChannelGains gains, double rate);

// Whether a message's source is an output: a device that does not open or
// goes away reports it from there, and that is no fault of the file.
bool IsAudioOutput(GstObject *object);

// Any thread, after the output's device went away while it played: its input
// is paced by the pipeline's clock and dropped from now on, and its end of
// stream is reported as if it had played, so the graph goes on silently to
// the file's end.
void SilenceLostOutput(GstElement *output);

#endif
