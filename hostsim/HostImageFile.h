// Reading and writing the stand-in host's documents as image files. The Netpbm family (binary
// PGM/PPM, PAM with transparency, PFM for float) works on every platform; other formats go
// through OpenImageIO where the build has it, in a library of its own loaded on first need.
#pragma once

#include <string>

#include "hostsim/HostDocument.h"

// Reads an image: 8-bit files give 8-bit documents, 16-bit files 16-bit documents (0..65535
// scaled to 0..32768), float files 32-bit documents; an alpha channel becomes the transparency
// plane. On failure returns false with a short reason in *error.
bool HostImageRead(const std::string& path, HostDocument* doc, std::string* error);

// Writes the document to path in the format that formatName's extension names (formatName lets
// a caller write a temporary file in the format of its final name).
bool HostImageWrite(const HostDocument& doc, const std::string& path, const std::string& formatName,
                    std::string* error);

// Writes the document beside target and renames it over target, so that target is never left
// half written.
bool HostImageWriteReplacing(const HostDocument& doc, const std::string& target, std::string* error);

// The Netpbm family, chosen by extension: .pgm .ppm .pnm .pam .pfm.
bool HostNetpbmHandles(const std::string& formatName);
bool HostNetpbmRead(const std::string& path, HostDocument* doc, std::string* error);
bool HostNetpbmWrite(const HostDocument& doc, const std::string& path, const std::string& formatName,
                     std::string* error);

#if defined(TARVOLA_HAVE_OIIO)
// The OpenImageIO library's file name, and the number of the interface between it and the host:
// a library of another build (another HostDocument) is refused. Its entry points are
// TarvolaImagesInterface, TarvolaImagesRead and TarvolaImagesWrite, of the types below.
constexpr char kHostImageLibraryFile[] = "tarvola-host-images.so";
constexpr int32_t kHostImageInterface = 1;

// OpenImageIO's reading and writing through that library; when it cannot be loaded, false with
// the reason and where it belongs.
bool HostOiioRead(const std::string& path, HostDocument* doc, std::string* error);
bool HostOiioWrite(const HostDocument& doc, const std::string& path, const std::string& formatName,
                   std::string* error);
#endif
