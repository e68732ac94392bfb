// The filter graph manager on GStreamer: one object per graph, with the five
// interfaces the tracks use, over one pipeline. Each rendered file is a bin
// of its own in that pipeline (media/rendered_file.h).
#ifndef SOLVANE_MEDIA_FILTER_GRAPH_H
#define SOLVANE_MEDIA_FILTER_GRAPH_H

#include "win32/dshow.h"

// Makes a graph and queries it for iid (the class table's creator).
HRESULT CreateFilterGraph(REFIID iid, void **object);

// The longest RenderFile waits for a file to show it can play.
#define RENDER_TIMEOUT_MS 3000
// And a second try, for a file whose first stopped without a word.
#define RETRY_TIMEOUT_MS 250

// Rates outside this range are refused.
#define MIN_RATE (1.0 / 32)
#define MAX_RATE 32.0

#endif
