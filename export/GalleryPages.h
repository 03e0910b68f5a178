// The HTML pages of presets and memory dots: a header, a table of framed pictures in rows with
// their captions, and the page's "web_images" folder with the four frame pictures and a JPEG
// picture per cell. Lines end with CR LF; the page is ISO-8859-1 text.
#pragma once

#include <cstdint>

#include "export/ExportPasses.h"
#include "export/TextWriter.h"
#include "host/StringUtils.h"
#include "protocol/FilterProtocol.h"

struct WorkState;

enum GalleryPageKind : int32_t {
    kGalleryPresets = 0,
    kGalleryMemoryDots = 3,
};

constexpr int32_t kGalleryMaxColumns = 10;
constexpr int32_t kPresetColumns = 5;
constexpr int32_t kMemoryDotColumns = 4;
constexpr int32_t kPresetPictureSide = 88;
constexpr int32_t kGalleryPictureLimit = 300;  // the longer side of a rendered memory dot
constexpr int32_t kGalleryDots = 25;
constexpr const char* kWebImagesFolder = "web_images";

struct GalleryWriter {
    int32_t column;   // 1-based column of the next cell
    int32_t row;      // 1-based row
    int32_t columns;  // cells per row, at most 10
    PathRecord webImages;  // the page's folder, "web_images" and a separator
    TextWriter page;
    int32_t pageKind;
    uint8_t boldCaptions;
    OSErr pictureError;  // the first picture that could not be written; the page is then not kept
};

// The two pages, written and then shown in the system's viewer when the page is an .html file.
// 0, or the first failure: the page file is then not written (pictures already written stay).
int16_t ExportPresetsPage(WorkState* workState, const char* pagePath, const char* sourceFolder);
// filled[n]: whether memory dot n holds settings. The dots are rendered at most 300 pixels on
// their longer side; the user's settings are as they were afterwards.
int16_t ExportMemoryDotsPage(WorkState* workState, const char* pagePath, const uint8_t filled[kGalleryDots],
                             const ExportProgress* progress);

// The same without showing the page.
int16_t WritePresetsPage(WorkState* workState, const char* pagePath, const char* sourceFolder);
int16_t WriteRenderedGalleryPage(WorkState* workState, const char* pagePath, const uint8_t filled[kGalleryDots]);
// Renders memory dot `slot` fitted into 300 pixels and writes it as the JPEG at picturePath; the
// fitted size goes to width and height. 0, or the failure (the picture is then not written).
int16_t RenderGalleryImage(int32_t slot, WorkState* workState, const char* picturePath, uint8_t* cancel,
                           int32_t* width, int32_t* height);

// Whether a written page is shown: only an .html (or .htm) file.
bool GalleryPageIsShown(const char* pagePath);

// The writer's steps.
OSErr GalleryPageBegin(const char* pagePath, const char* sourceFolder, GalleryWriter* writer, int32_t kind,
                       int32_t columns);
void GalleryStartRow(GalleryWriter* writer);
void GalleryWriteItem(const char* itemPath, GalleryWriter* writer, int32_t width, int32_t height);
void GalleryWriteBlankItem(GalleryWriter* writer);
void GalleryWriteCaptionRow(GalleryWriter* writer);
// Fills the last row with blank cells, ends the page and puts it in place unless a picture
// failed: 0, or the first failure.
OSErr GalleryPageEnd(GalleryWriter* writer);
void HtmlOpenFrame(GalleryWriter* writer, int32_t width, int32_t height);
void HtmlCloseFrame(GalleryWriter* writer, int32_t width, int32_t height);
void HtmlWriteImgTag(GalleryWriter* writer, int32_t width, int32_t height, const char* name, const char* extension,
                     bool withAlt);
OSErr WriteFrameImages(GalleryWriter* writer);
OSErr WriteWebImage(GalleryWriter* writer, const char* fileName, const uint8_t* bytes, int32_t length);
