// Reading and writing the stand-in host's documents as image files. The Netpbm family (binary
// PGM/PPM, PAM with transparency, PFM for float) works on every platform; PNG, JPEG, TIFF,
// OpenEXR and Radiance files, and GIF files for reading, go through OpenImageIO where the build
// has it, in a library of its own loaded on first need. No other format reaches OpenImageIO.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "hostsim/HostDocument.h"
#include "hostsim/HostOutputFile.h"
#include "hostsim/HostPlatform.h"
#include "hostsim/HostRunMemory.h"

// Reads an image: 8-bit files give 8-bit documents, 16-bit files 16-bit documents (0..65535
// scaled to 0..32768), float files 32-bit documents (NaN and infinite samples read as
// HostFloatSampleKept says); files of other integer samples (signed, 32-bit) are refused. An alpha
// channel becomes the transparency plane, with straight colour (a file's premultiplied colour
// divided by alpha), except a GIF's, or the alpha a PNG's transparent colour gives, where every
// pixel is opaque. An OpenEXR's picture is the channels its names make so
// (HostOpenExrPictureOf), in its display window, transparent where its data window leaves it. The
// Netpbm family is chosen by its extension; the other formats by an extension of theirs and read
// by what their content is, which must be one of them too. The file is opened once and
// everything is read from that open file, whatever its name leads to meanwhile. The image its
// header declares is put to `fits` before any pixel is allocated (by default, whether it can be
// read). On failure returns false with a short reason in *error.
bool HostImageRead(const HostFileName& path, HostDocument* doc, std::string* error,
                   const HostMemoryCheck& fits = HostReadingMemoryFits);

// Whether a file of this name is read or written through OpenImageIO's library, and whether that
// library is loaded by now (never in a build without it).
bool HostImageNeedsLibrary(const std::string& name);
bool HostImageLibraryLoaded();

// Whether an image named so can be written: its extension names a format the host writes, and
// the build has its writer; false with the reason.
bool HostImageWritable(const std::string& formatName, std::string* error);

// Whether the document can be written as formatName's extension names, as far as that can be
// told before the document is filtered (which keeps its size, depth and planes): the format is
// written, holds the document (a Netpbm layout of its depth and transparency, a JPEG's sides of at
// most 65500 pixels), and has its writer at hand (OpenImageIO's library loaded); false with the
// reason.
bool HostImageWriterReady(const HostDocument& doc, const std::string& formatName, std::string* error);

// Writes the document to path whole, in the format that formatName's extension names: the bytes
// go to a new file beside path, which replaces path only when all of them are written (a link at
// path is replaced, not followed), and is removed otherwise.
bool HostImageWrite(const HostDocument& doc, const HostFileName& path, const std::string& formatName,
                    std::string* error);
// The same, up to the commit: the document written into *file, made beside path, which the caller
// commits, alone or with the files that belong with it.
bool HostImageWriteBeside(const HostDocument& doc, const HostFileName& path, const std::string& formatName,
                          HostOutputFile* file, std::string* error);

// The Netpbm family, chosen by extension: .pgm .ppm .pnm .pam .pfm. Writing goes to an open
// stream, which is flushed, not closed.
bool HostNetpbmHandles(const std::string& formatName);
bool HostNetpbmRead(const HostFileName& path, HostDocument* doc, std::string* error,
                    const HostMemoryCheck& fits = HostReadingMemoryFits);
bool HostNetpbmWrite(const HostDocument& doc, std::FILE* file, const std::string& formatName, std::string* error);

// How a document lies in a Netpbm file: its header, then height rows of rowBytes bytes each,
// the document's rows from the bottom up when bottomUp (PFM), each either the document's bytes
// as they are (asStored) or converted.
struct HostNetpbmLayout {
    std::string header;
    size_t rowBytes = 0;
    bool bottomUp = false;
    bool asStored = false;
};
// The layout of the document in the Netpbm format that formatName's extension names; false with
// the reason when that format cannot hold the document.
bool HostNetpbmLayoutOf(const HostDocument& doc, const std::string& formatName, HostNetpbmLayout* layout,
                        std::string* error);
// The file's rows [first, end) of the document, converted, into out ((end - first) x rowBytes
// bytes), a large block's rows on threads of their own.
void HostNetpbmFileRows(const HostDocument& doc, const HostNetpbmLayout& layout, int32_t first, int32_t end,
                        uint8_t* out);

// How OpenImageIO's writer of the format it names `format` ("png", "openexr") is handed a
// document of colorPlanes colour planes, with transparency or without, of depth bits a sample:
// its colour channels (a grey repeated in R, G and B where the format holds RGB alone), its alpha
// where the format keeps one (not JPEG, not Radiance), colour premultiplied by alpha where the
// format holds it so (OpenEXR, in floats), the bytes of each sample handed over, and whether the
// document's rows are handed over as they are or converted (16-bit samples on the file's range).
struct HostOiioFileLayout {
    int32_t colourChannels = 3;
    bool alpha = false;
    bool premultiplied = false;
    int32_t sampleBytes = 1;
    bool asStored = true;

    int32_t Channels() const { return colourChannels + (alpha ? 1 : 0); }
};
inline HostOiioFileLayout HostOiioFileLayoutOf(const std::string& format, int32_t colorPlanes, bool hasAlpha,
                                               int32_t depth)
{
    HostOiioFileLayout layout;
    layout.colourChannels = format == "hdr" ? 3 : colorPlanes;
    layout.alpha = hasAlpha && format != "jpeg" && format != "hdr";
    layout.premultiplied = layout.alpha && format == "openexr";
    layout.sampleBytes = layout.premultiplied ? 4 : depth / 8;
    layout.asStored = depth != 16 && !layout.premultiplied && layout.colourChannels == colorPlanes;
    return layout;
}
// The rows are handed over a band at a time: where they are converted, a copy of about this many
// bytes of them.
constexpr size_t kHostWriteBandBytes = size_t(16) << 20;
// What writing a width x height document of `planes` planes (its colour and its transparency)
// and `depth` bits a sample takes beside it, as formatName's extension names the format: for
// OpenImageIO's writer, what the writer holds of its own, and the band of rows converted for it
// where the file takes them otherwise than the document holds them (16-bit samples on the file's
// range, colour premultiplied by alpha as floats for OpenEXR, grey as RGB for Radiance). 0 for a
// format not written through OpenImageIO.
uint64_t HostImageWriterBytes(int64_t width, int64_t height, int32_t planes, int32_t depth,
                              const std::string& formatName);

#if defined(TARVOLA_HAVE_OIIO)
// The OpenImageIO library's file name, and the number of the interface between it and the host:
// a library of another build (another HostDocument) is refused. Its entry points are
// TarvolaImagesInterface, TarvolaImagesRead and TarvolaImagesWrite, of the types below (reading
// takes the open file's descriptor and size, the threads OpenEXR decodes on, and the host's check
// of the image's header).
constexpr char kHostImageLibraryFile[] = "tarvola-host-images.so";
constexpr int32_t kHostImageInterface = 5;

// Loading that library (once), and OpenImageIO's reading and writing through it, with the reader
// or writer of the format OpenImageIO names `format` ("png", "openexr") and no other; when the
// library cannot be loaded, false with the reason. Reading reads the open regular file, an
// OpenEXR's chunks decoded on decodeThreads threads (0: on the calling thread), and puts the image
// its header declares to `fits` before any pixel is allocated; writing goes to an open stream,
// which is flushed, not closed. The file is named `name` in messages: a library that ends the
// program meanwhile, or crashes, ends it with one line, "cannot read NAME" or "cannot write NAME"
// and what the library said or how it crashed, the files being written removed (HostLibraryWatch).
bool HostOiioLoad(std::string* error);
bool HostOiioRead(const HostInputFile& file, const std::string& name, const std::string& format,
                  int32_t decodeThreads, HostDocument* doc, std::string* error,
                  const HostMemoryCheck& fits = HostReadingMemoryFits);
bool HostOiioWrite(const HostDocument& doc, std::FILE* file, const std::string& format, const std::string& name,
                   std::string* error);
#endif
