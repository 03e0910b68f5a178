// Reads an image through OpenImageIO's library as tarvola-host does, but with a memory check that
// admits every image (or, given "crash", faults inside the library's reading), under a limit of
// its address space: `ReadAdmittingAll MEGABYTES|none FILE [crash]`. A file of the program's own
// is being written meanwhile, beside FILE.written. Exits 0 where the image is read, 1 with the
// reason on the error stream where it is not, and 2 where it could not start.
#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "hostsim/HostImageFile.h"
#include "hostsim/HostOutputFile.h"
#include "hostsim/HostPlatformPosix.h"

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const std::string limit = argv[1];
    const std::string path = argv[2];
    const bool crash = argc > 3 && std::string(argv[3]) == "crash";
    HostInstallInterruptHandler();
    HostOutputFile written;
    std::string error;
    if (!written.Create(path + ".written", &error) || std::fputs("written\n", written.Stream()) < 0)
        return 2;
    if (limit != "none") {
        const rlim_t bytes = rlim_t(std::strtoull(limit.c_str(), nullptr, 10)) << 20;
        const rlimit space{bytes, bytes};
        if (setrlimit(RLIMIT_AS, &space) != 0)
            return 2;
    }
    HostInputFile file;
    if (!file.Open(path, &error))
        return 2;
    HostDocument doc;
    const HostMemoryCheck admitted = [&](const HostImageShape&, std::string*) {
        if (crash)
            raise(SIGSEGV);
        return true;
    };
    if (HostOiioRead(file, path, "openexr", 0, &doc, &error, admitted))
        return 0;
    std::fprintf(stderr, "%s", error.c_str());
    return 1;
}
