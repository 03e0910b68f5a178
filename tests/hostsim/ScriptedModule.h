// A filter "module" written inside the tests: the test sets what each selector does, and the
// stand-in host calls it through an ordinary entry point.
#pragma once

#include <functional>

#include "hostsim/HostSession.h"

using ModuleScript = std::function<void(int16_t selector, FilterRecord* record, intptr_t* data, int16_t* result)>;

inline ModuleScript gModuleScript;

inline void ScriptedPluginMain(int16_t selector, void* record, intptr_t* data, int16_t* result)
{
    if (gModuleScript)
        gModuleScript(selector, static_cast<FilterRecord*>(record), data, result);
}

// A document whose sample (x, y, p) is x * 10 + y * 40 + p in the document's own units.
inline HostDocument PatternDocument(int32_t width, int32_t height, int16_t colorPlanes, bool alpha, int32_t depth)
{
    HostDocument doc;
    HostDocumentCreate(&doc, width, height, colorPlanes, alpha, depth);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            for (int32_t p = 0; p < HostDocumentPlanes(doc); ++p)
                HostDocumentSetSample(&doc, x, y, p, x * 10 + y * 40 + p);
    return doc;
}

inline void SetRect16(Rect* rect, int16_t top, int16_t left, int16_t bottom, int16_t right)
{
    *rect = Rect{top, left, bottom, right};
}
