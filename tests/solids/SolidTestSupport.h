// A heap solid record for the tests, initialised and released like the run's own.
#pragma once

#include <memory>

#include "solids/SolidRecord.h"

struct SolidRecordDeleter {
    void operator()(SolidRecord* record) const
    {
        SolidFreeArrays(record, nullptr);
        delete record;
    }
};
using SolidPtr = std::unique_ptr<SolidRecord, SolidRecordDeleter>;

inline SolidPtr MakeSolid(bool withArrays = true)
{
    SolidPtr record(new SolidRecord);
    SolidRecordInit(record.get(), nullptr);
    if (withArrays)
        SolidAllocArrays(record.get(), nullptr, 0, kMaxFaces);
    return record;
}
