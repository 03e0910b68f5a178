// Compiled into both Windows builds: the protocol's records have the host's published layout
// on x86 and on x86-64. A failure names the index of the first row of the table that differs.
#include "../host/ProtocolLayoutTable.h"

static_assert(ProtocolLayoutFirstMismatch() == -1, "a protocol record differs from the published layout");
