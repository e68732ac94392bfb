// One real filter graph with its five interfaces, released when it goes.
#ifndef SOLVANE_TESTS_MEDIA_GRAPH_H
#define SOLVANE_TESTS_MEDIA_GRAPH_H

#include <string>

#include "platform.h"

struct MediaGraph {
    IGraphBuilder *builder = nullptr;
    IMediaControl *control = nullptr;
    IMediaEventEx *events = nullptr;
    IBasicAudio *audio = nullptr;
    IMediaSeeking *seeking = nullptr;

    MediaGraph();
    ~MediaGraph();
    MediaGraph(const MediaGraph &) = delete;
    MediaGraph &operator=(const MediaGraph &) = delete;

    // RenderFile of a path in the file system's bytes.
    HRESULT Render(const std::string &path);
    // The next event's code, or 0 when none comes within the time.
    LONG NextEvent(LONG timeoutMs);
};

#endif
