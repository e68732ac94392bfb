/*
 * Builds one filter graph through CoCreateInstance and queries its four other interfaces from the
 * builder; the destructor releases all five. Render passes the path's bytes to RenderFile as
 * UTF-16. NextEvent frees each event's parameters before handing back its code.
 */
#include "media_graph.h"

#include <gtest/gtest.h>

#include <initializer_list>

#include "base/codepage.h"

MediaGraph::MediaGraph()
{
    EXPECT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, (void **)&builder),
              S_OK);
    builder->QueryInterface(IID_IMediaControl, (void **)&control);
    builder->QueryInterface(IID_IMediaEventEx, (void **)&events);
    builder->QueryInterface(IID_IBasicAudio, (void **)&audio);
    builder->QueryInterface(IID_IMediaSeeking, (void **)&seeking);
}

MediaGraph::~MediaGraph()
{
    // Released in reverse order of acquisition, the builder last.
    for (IUnknown *i : std::initializer_list<IUnknown *>{seeking, audio, events, control, builder})
        i->Release();
}

HRESULT MediaGraph::Render(const std::string &path)
{
    std::u16string wide = AnsiToUtf16(path);
    return builder->RenderFile(wide.c_str(), nullptr);
}

LONG MediaGraph::NextEvent(LONG timeoutMs)
{
    LONG code;
    LONG_PTR p1, p2;
    if (FAILED(events->GetEvent(&code, &p1, &p2, timeoutMs)))
        return 0;
    events->FreeEventParams(code, p1, p2);
    return code;
}
