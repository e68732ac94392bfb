// The DirectShow filter graph manager: the five interfaces the tracks use,
// each with the operations the system calls.
#ifndef SOLVANE_WIN32_DSHOW_H
#define SOLVANE_WIN32_DSHOW_H

#include "win32/com.h"

typedef LONG_PTR OAHWND;
typedef LONG OAFilterState;

// GetState stores one of these in its OAFilterState.
enum _FilterState { State_Stopped = 0, State_Paused = 1, State_Running = 2 };

// Event codes that GetEvent writes to code; each event it returns must have its parameters freed
// through FreeEventParams, passing the same three values.
#define EC_COMPLETE 0x01
#define EC_ERRORABORT 0x03

// The first four have the high bit clear and count as success, so a render that reports one still
// succeeded in part; the rest have the high bit set and are failures.
#define VFW_S_DUPLICATE_NAME ((HRESULT)0x0004022D)
#define VFW_S_PARTIAL_RENDER ((HRESULT)0x00040242)
#define VFW_S_VIDEO_NOT_RENDERED ((HRESULT)0x00040257)
#define VFW_S_AUDIO_NOT_RENDERED ((HRESULT)0x00040258)
#define VFW_E_NOT_FOUND ((HRESULT)0x80040216)
#define VFW_E_CANNOT_CONNECT ((HRESULT)0x80040217)
#define VFW_E_CANNOT_RENDER ((HRESULT)0x80040218)
#define VFW_E_INVALID_FILE_FORMAT ((HRESULT)0x8004022F)
#define VFW_E_UNKNOWN_FILE_TYPE ((HRESULT)0x80040240)
#define VFW_E_CANNOT_LOAD_SOURCE_FILTER ((HRESULT)0x80040241)
#define VFW_E_NOT_IN_GRAPH ((HRESULT)0x8004025F)
#define VFW_E_NOT_STOPPED ((HRESULT)0x80040224)
#define VFW_E_UNSUPPORTED_STREAM ((HRESULT)0x80040265)

struct IGraphBuilder : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE RenderFile(LPCWSTR file, LPCWSTR playList) = 0;
};

struct IMediaControl : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Run() = 0;
    virtual HRESULT STDMETHODCALLTYPE Stop() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetState(LONG timeoutMs, OAFilterState *state) = 0;
};

struct IMediaEventEx : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetEvent(LONG *code, LONG_PTR *param1, LONG_PTR *param2,
                                               LONG timeoutMs) = 0;
    virtual HRESULT STDMETHODCALLTYPE FreeEventParams(LONG code, LONG_PTR param1, LONG_PTR param2) = 0;
    // The window is sent message whenever an event is queued; instanceData comes back as that
    // message's lParam.
    virtual HRESULT STDMETHODCALLTYPE SetNotifyWindow(OAHWND window, LONG message, LONG_PTR instanceData) = 0;
};

struct IBasicAudio : IUnknown {
    // Volume is in hundredths of a decibel, from -10000 (silent) to 0; balance runs from -10000
    // (left only) to 10000 (right only).
    virtual HRESULT STDMETHODCALLTYPE put_Volume(LONG volume) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Balance(LONG balance) = 0;
};

struct IMediaSeeking : IUnknown {
    // A rate of 1.0 plays at normal speed.
    virtual HRESULT STDMETHODCALLTYPE SetRate(double rate) = 0;
};

extern const CLSID CLSID_FilterGraph;
extern const IID IID_IGraphBuilder;
extern const IID IID_IMediaControl;
extern const IID IID_IMediaEventEx;
extern const IID IID_IBasicAudio;
extern const IID IID_IMediaSeeking;

#endif
