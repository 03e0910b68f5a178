// The net of a solid kind, finished for the lookups: built, completed, tabbed, turned, cut into
// triangles and fitted into the frame; and the cached entry through which every caller asks.
#pragma once

#include <cstdint>

#include "solids/SolidKinds.h"
#include "solids/SolidRecord.h"

struct BufferProcs;


// The tab size of a net per unit of the tabs setting.
constexpr float kTabSizePerSetting = 0.005f;

// Returns the number of net triangles; kind -1 does nothing.
int32_t BuildNetForKind(SolidRecord* record, int32_t kind, int32_t layout, uint32_t parameter,
                        double angle, uint8_t buildFlag, BufferProcs* hostProcs,
                        uint8_t fullRender);
// What a request to the cached build builds: the output code's kind, and the layout, parameter
// and turn after the kind's own table values have been taken where its mode says.
struct NetRequest {
    int32_t kind;
    int32_t layout;
    uint32_t parameter;
    float angle;
};
NetRequest ResolveNetRequest(int32_t outputCode, uint32_t layout, uint32_t parameter, float angle);
// The layouts whose nets carry tabs along their cut edges (or the second solid's).
bool NetLayoutAddsTabs(int32_t layout);
// Builds the output code's solid and net unless the record already holds it.
void BuildNetCached(int32_t outputCode, SolidRecord* record, float frameWidth, float tabSize,
                    uint32_t parameter, float angle, uint32_t layout, uint8_t buildFlag,
                    BufferProcs* hostProcs, uint8_t fullRender);
// Walks one boundary loop of the net, marking every second edge for a tab; false when every
// open edge is traced already.
bool TraceBoundaryTabs(SolidRecord* record, int32_t loop, bool generated);
// Of the two net edges of one cut edge, exactly one keeps its tab.
void BalanceEdgeTab(SolidRecord* record, int32_t netFace, int32_t edge);
void AddCornerMarks(SolidRecord* record);
void CopyFlatTriangles(const SolidRecord* from, SolidRecord* to);
// A record from the heap for one build, initialised with the frame and tab size of like;
// null when memory is short. Deleting frees its arrays too.
SolidRecord* NewTemporarySolid(const SolidRecord* like, BufferProcs* hostProcs, intptr_t* token);
void DeleteTemporarySolid(SolidRecord** record, intptr_t* token, BufferProcs* hostProcs);
