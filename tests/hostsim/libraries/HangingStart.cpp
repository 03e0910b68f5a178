// A library whose start-up never ends, as one whose start waits on threads that never started.
#include <unistd.h>

namespace {

struct Hang {
    Hang()
    {
        for (;;)
            pause();
    }
} hang;

}  // namespace
