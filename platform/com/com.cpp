// COM start and stop per thread, and object creation from the class table.
#include <algorithm>
#include <mutex>
#include <vector>

#include "com/class_table.h"

const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

namespace {

struct ClassEntry {
    CLSID clsid;
    CreateObject create;
};

std::mutex tableLock;
std::vector<ClassEntry> classTable;
std::vector<void (*)()> endHandlers;
// COM's start count for this thread: each thread must call CoInitialize itself before
// CoCreateInstance works there.
thread_local int initialisations;

} // namespace

void RegisterInProcClass(REFCLSID clsid, CreateObject create)
{
    std::lock_guard<std::mutex> hold(tableLock);
    // The table keeps one entry per clsid: registering again replaces the creator instead of
    // adding a row.
    for (ClassEntry &entry : classTable) {
        if (entry.clsid == clsid) {
            entry.create = create;
            return;
        }
    }
    classTable.push_back({clsid, create});
}

void UnregisterInProcClass(REFCLSID clsid)
{
    std::lock_guard<std::mutex> hold(tableLock);
    std::erase_if(classTable, [&](const ClassEntry &entry) { return entry.clsid == clsid; });
}

void AtComEnd(void (*finish)())
{
    std::lock_guard<std::mutex> hold(tableLock);
    if (std::find(endHandlers.begin(), endHandlers.end(), finish) == endHandlers.end())
        endHandlers.push_back(finish);
}

HRESULT WINAPI CoInitialize(LPVOID reserved)
{
    (void)reserved;
    // The first call on a thread gives S_OK and nested calls give S_FALSE; each call needs its own
    // CoUninitialize.
    return initialisations++ == 0 ? S_OK : S_FALSE;
}

void WINAPI CoUninitialize(void)
{
    // Calls made at a count of 0 are ignored. The handlers run only when the count falls to zero,
    // on that thread.
    if (initialisations == 0 || --initialisations > 0)
        return;
    std::vector<void (*)()> handlers;
    {
        std::lock_guard<std::mutex> hold(tableLock);
        // The handlers are copied under the lock and run outside it, so a handler may register
        // classes or handlers without locking tableLock a second time.
        handlers = endHandlers;
    }
    for (void (*finish)() : handlers)
        finish();
}

HRESULT WINAPI CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid, LPVOID *object)
{
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    if (initialisations == 0)
        return CO_E_NOTINITIALIZED;
    if (outer != nullptr)
        return CLASS_E_NOAGGREGATION;
    CreateObject create = nullptr;
    {
        std::lock_guard<std::mutex> hold(tableLock);
        for (const ClassEntry &entry : classTable) {
            if (entry.clsid == clsid)
                create = entry.create;
        }
    }
    if (create == nullptr || !(context & CLSCTX_INPROC_SERVER))
        return REGDB_E_CLASSNOTREG;
    // The creator runs outside the lock, so it may register classes itself.
    return create(iid, object);
}
