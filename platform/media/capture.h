// A sink that writes what it would play into a WAV file (32-bit float,
// stereo, 48 kHz), each buffer at the place its clock time gives on one
// timeline shared by the whole process and starting at process start, with
// silence where nothing played.
//
// It plays as a device with a buffer of CAPTURE_BUFFER would: each buffer is
// taken that long before it is heard, and the end is reported that long
// before the last frame is. What a stopped graph had played to its end plays
// on as a tail, and the next capture to start while a tail still sounds goes
// on from the frame after the tail's last, as a device plays a stream queued
// behind another; so Loop replays without a seam. The captures that start
// while that one plays start as much later, so that a set of tracks keeps its
// timeline. A Stop of a capture still playing cuts it and every tail at the
// Stop's time.
#ifndef SOLVANE_MEDIA_CAPTURE_H
#define SOLVANE_MEDIA_CAPTURE_H

#include <gst/gst.h>

#include <string>

extern const GstClockTime CAPTURE_BUFFER;

GstElement *MakeCaptureSink(const std::string &path);

// Starts the capture timeline now (once per process) and returns the clock
// time it started at.
GstClockTime StartCaptureTimeline();

#endif
