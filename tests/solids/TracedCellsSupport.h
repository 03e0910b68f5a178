// The cell solids of the traced kinds, built once for all the tests of one run: a cube-arc
// kind's cells take a few tenths of a second, and its variant's tests start from them too.
#pragma once

#include <map>

#include "SolidTestSupport.h"
#include "solids/TracedVariants.h"

// The kind's cells as the traced variants take them (built and unfolded). Shared: callers
// must leave them as they are but for the walked marks a dual sets and clears.
inline SolidRecord* SharedTracedCells(int32_t kind)
{
    static std::map<int32_t, SolidPtr> built;
    SolidPtr& record = built[kind];
    if (!record) {
        record = MakeSolid(false);
        BuildTracedCells(record.get(), kind, nullptr);
    }
    return record.get();
}
