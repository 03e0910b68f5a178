// The protocol's records against the host's published layout, row by row on this target (the
// Windows builds hold the same table as compile-time checks for x86 and x86-64).
#include <gtest/gtest.h>

#include "ProtocolLayoutTable.h"

TEST(ProtocolLayout, RecordsHaveThePublishedOffsetsAndSizes)
{
    for (const ProtocolLayoutRow& row : kProtocolLayout) {
        SCOPED_TRACE(std::string(row.record) + "." + row.field);
        EXPECT_EQ(row.actual, ProtocolLayoutExpected(row));
    }
    EXPECT_EQ(ProtocolLayoutFirstMismatch(), -1);
}

// Each suite's entry count is the number of procedure slots after its two counts.
TEST(ProtocolLayout, SuiteCountsMatchTheirSlots)
{
    const struct {
        const char* suite;
        size_t slots;
        int16_t count;
    } cases[] = {
        {"read descriptor", (sizeof(ReadDescriptorProcs) - offsetof(ReadDescriptorProcs, openReadDescriptorProc)) /
                                sizeof(void*),
         kReadDescriptorProcsCount},
        {"write descriptor",
         (sizeof(WriteDescriptorProcs) - offsetof(WriteDescriptorProcs, openWriteDescriptorProc)) / sizeof(void*),
         kWriteDescriptorProcsCount},
        {"handle", (sizeof(HandleProcs) - offsetof(HandleProcs, newProc)) / sizeof(void*), kHandleProcsCount},
        {"buffer", (sizeof(BufferProcs) - offsetof(BufferProcs, allocateProc)) / sizeof(void*), kBufferProcsCount},
        {"property", (sizeof(PropertyProcs) - offsetof(PropertyProcs, getPropertyProc)) / sizeof(void*),
         kPropertyProcsCount},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.suite);
        EXPECT_EQ(c.slots, size_t(c.count));
    }
}
