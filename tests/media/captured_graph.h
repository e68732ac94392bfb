// The media tests' setting: every graph's sound captured to WAV files in a
// folder of the run's own, and the sound files they play in another.
#ifndef SOLVANE_TESTS_CAPTURED_GRAPH_H
#define SOLVANE_TESTS_CAPTURED_GRAPH_H

#include <string>
#include <vector>

#include "media_graph.h"

// A path in the folder of the test's sound files.
std::string File(const std::string &name);

// A graph that knows the captures its renderings write to.
struct Graph : MediaGraph {
    std::vector<std::string> captures;

    HRESULT Render(const std::string &path);
};

// Now, in seconds on the captures' timeline.
double TimelineNow();

#endif
