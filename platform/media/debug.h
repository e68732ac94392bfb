// The filter graph's GStreamer debug category: GST_DEBUG=solvane*:4 shows why
// a file failed to render and what a playing graph reported.
#ifndef SOLVANE_MEDIA_DEBUG_H
#define SOLVANE_MEDIA_DEBUG_H

#include <gst/gst.h>

GST_DEBUG_CATEGORY_EXTERN(solvane_media);
#define GST_CAT_DEFAULT solvane_media

// Registers the category; GStreamer must be started.
void InitMediaDebug();

// A new element of the factory, or null when GStreamer has no such element
// here (a missing plugin), which is logged.
GstElement *MakeElement(const char *factory);

#endif
