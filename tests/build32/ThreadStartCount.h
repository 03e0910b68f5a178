// The threads this test program has started, counted where every start passes: the link wraps
// the C library's pthread_create.
#pragma once

#include <cstdint>

int64_t ThreadStartCount();
