// Choosing the reader and writer of an image file, loading OpenImageIO's library when a file needs
// it, and the write-then-rename that keeps an output whole.
#include "hostsim/HostImageFile.h"

#include "hostsim/HostPlatform.h"

#include <filesystem>
#include <string>
#include <vector>

bool HostImageRead(const std::string& path, HostDocument* doc, std::string* error)
{
    if (HostNetpbmHandles(path))
        return HostNetpbmRead(path, doc, error);
#if defined(TARVOLA_HAVE_OIIO)
    return HostOiioRead(path, doc, error);
#else
    *error = "this build reads only Netpbm images (.pgm .ppm .pam .pfm)";
    return false;
#endif
}

bool HostImageWrite(const HostDocument& doc, const std::string& path, const std::string& formatName,
                    std::string* error)
{
    if (HostNetpbmHandles(formatName))
        return HostNetpbmWrite(doc, path, formatName, error);
#if defined(TARVOLA_HAVE_OIIO)
    return HostOiioWrite(doc, path, formatName, error);
#else
    *error = "this build writes only Netpbm images (.pgm .ppm .pam .pfm)";
    return false;
#endif
}

bool HostImageWriteReplacing(const HostDocument& doc, const std::string& target, std::string* error)
{
    const std::filesystem::path targetPath(target);
    const std::string temporary =
        (targetPath.parent_path() / targetPath.filename()).string() + ".partial";
    HostRemoveOnInterrupt(temporary);
    bool written = HostImageWrite(doc, temporary, target, error) && HostFileReplace(temporary, target, error);
    if (!written) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
    }
    HostRemoveOnInterrupt("");
    return written;
}

#if defined(TARVOLA_HAVE_OIIO)

namespace {

using InterfaceProc = int32_t (*)();
using ReadProc = bool (*)(const std::string&, HostDocument*, std::string*);
using WriteProc = bool (*)(const HostDocument&, const std::string&, const std::string&, std::string*);

struct ImageLibrary {
    ReadProc read = nullptr;
    WriteProc write = nullptr;
    std::string error;  // why it is missing
};

ImageLibrary Load()
{
    ImageLibrary found;
    // Beside the program, as it is installed; a program of the build's own tree (its tests)
    // also where the build made it.
    std::vector<std::string> places;
    const std::string folder = HostExecutableFolder();
    if (!folder.empty())
        places.push_back((std::filesystem::path(folder) / kHostImageLibraryFile).string());
#if defined(TARVOLA_IMAGE_LIBRARY_BUILT)
    const std::filesystem::path built(TARVOLA_IMAGE_LIBRARY_BUILT);
    const std::filesystem::path inTree = std::filesystem::path(folder).lexically_relative(built.parent_path());
    if (!folder.empty() && !inTree.empty() && *inTree.begin() != "..")
        places.push_back(built.string());
#endif
    std::string reason = "not found";
    for (const std::string& place : places) {
        std::error_code missing;
        if (!std::filesystem::exists(place, missing))
            continue;
        void* library = HostLibraryLoad(place, &reason);
        if (!library)
            break;
        const auto version = reinterpret_cast<InterfaceProc>(HostLibraryFind(library, "TarvolaImagesInterface"));
        found.read = reinterpret_cast<ReadProc>(HostLibraryFind(library, "TarvolaImagesRead"));
        found.write = reinterpret_cast<WriteProc>(HostLibraryFind(library, "TarvolaImagesWrite"));
        if (version && version() == kHostImageInterface && found.read && found.write)
            return found;
        found = ImageLibrary{};
        reason = place + " belongs to another build";
        break;
    }
    found.error = "this format needs " + std::string(kHostImageLibraryFile) +
                  " (OpenImageIO) beside the program (" + reason +
                  "); Netpbm images (.pgm .ppm .pnm .pam .pfm) work without it";
    return found;
}

// Loaded once, on first need.
const ImageLibrary& Library()
{
    static const ImageLibrary library = Load();
    return library;
}

}  // namespace

bool HostOiioRead(const std::string& path, HostDocument* doc, std::string* error)
{
    const ImageLibrary& library = Library();
    if (!library.read) {
        *error = library.error;
        return false;
    }
    return library.read(path, doc, error);
}

bool HostOiioWrite(const HostDocument& doc, const std::string& path, const std::string& formatName,
                   std::string* error)
{
    const ImageLibrary& library = Library();
    if (!library.write) {
        *error = library.error;
        return false;
    }
    return library.write(doc, path, formatName, error);
}

#endif
