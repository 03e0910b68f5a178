// The gallery writer, the presets page and the memory-dots page.
#include "export/GalleryPages.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/TexelAccess.h"
#include "export/ExportDescriptor.h"
#include "export/ExportPlatform.h"
#include "export/ExportReport.h"
#include "export/ExportRoad.h"
#include "export/FrameImages.h"
#include "export/HtmlEscapes.h"
#include "export/JpegExport.h"
#include "export/PsdWriter.h"
#include "host/HostAccess.h"
#include "host/RenderRects.h"
#include "host/SettingsRecord.h"
#include "host/SettingsStream.h"
#include "export/Swatch.h"
#include "host/TempStores.h"
#include "host/WorkState.h"
#include "projection/MathUtilities.h"
#include "render/HostPixelOutput.h"
#include "render/ImageCopy.h"

namespace {

constexpr const char* kCrLf = "\r\n";
// Every picture cell and every blank cell opens with this centred, top-aligned cell that takes a
// fifth of the table's width.
constexpr const char* kCellStart = "<td align=\"center\" valign=\"top\" width=\"20%\">";
// Passed to WriteJpegExportFile for memory-dot pictures; preset thumbnails pass
// kExportPresetThumbnail instead.
constexpr int32_t kNoKeywordKind = -1;

// Appends text to the open page file. All markup goes through here or through the escape helpers
// that write to writer->page.
void Put(GalleryWriter* writer, const char* text) { TextWrite(&writer->page, text); }

// Column + 1; past the last column the row closes with its spacer row under it.
void AdvanceColumn(GalleryWriter* writer)
{
    // With 4 columns, the fourth cell takes column to 5, which is past the row. The row is then
    // closed, a spacer row follows, row goes up by one and the next cell starts at column 1.
    // Callers open a row with GalleryStartRow whenever column is 1.
    ++writer->column;
    if (writer->column > writer->columns) {
        Put(writer, "</tr>");
        GalleryWriteCaptionRow(writer);
        ++writer->row;
        writer->column = 1;
    }
}

void NotePictureError(GalleryWriter* writer, OSErr error)
{
    // Only the first failure is kept. Later failures and kNoErr leave it unchanged, so the page
    // reports whatever went wrong first.
    if (writer->pictureError == kNoErr && error != kNoErr)
        writer->pictureError = error;
}

// The folder part of a path; empty for a bare name.
void FolderOf(const char* path, char* folder)
{
    // The scan stays within kPathChars, and PathFolder is asked for a folder only when some
    // separator is present.
    bool separated = false;
    for (int32_t i = 0; path[i] != 0 && i < kPathChars; ++i)
        separated = separated || PathIsSeparator(path[i]);
    if (separated)
        PathFolder(folder, path);
    else
        folder[0] = 0;
}

// A copy of the swatch, put back after a page that reads thumbnails into it.
struct SwatchCopy {
    TiledImage image;
    bool kept;
};

void KeepSwatch(WorkState* workState, SwatchCopy* copy)
{
    // Zeroed first, so the image that PutSwatchBack always releases is in a known state even when
    // no swatch exists or creating the copy fails.
    std::memset(static_cast<void*>(&copy->image), 0, sizeof copy->image);
    copy->kept = false;
    if (!SwatchExists(workState))
        return;
    const TiledImage& swatch = workState->previewImage;
    TiledImageBind(&copy->image, swatch.kernelTable);
    // The copy takes level 0's size and the swatch's pixel format and addressing. Tiles are copied
    // only if the copy was created.
    copy->kept = TiledImageCreate(&copy->image, swatch.levelWidth[0], swatch.levelHeight[0], swatch.pixelFormat,
                                  swatch.addressingMode);
    if (copy->kept)
        TiledImageCopyTiles(&swatch, &copy->image);
}

void PutSwatchBack(WorkState* workState, SwatchCopy* copy)
{
    // Copied back only when a copy was made and a swatch still exists. The copy is released in
    // every case.
    if (copy->kept && SwatchExists(workState))
        TiledImageCopyTiles(&copy->image, &workState->previewImage);
    TiledImageRelease(&copy->image);
}

// The names of the presets of a folder, sorted so that the page lists them in name order.
void CollectPreset(void* context, const char* name)
{
    // Keeps each name in which StrFind finds kPresetExtension; the caller sorts the list
    // afterwards.
    if (StrFind(kPresetExtension, name, true) >= 0)
        static_cast<std::vector<std::string>*>(context)->push_back(name);
}

// One preset's cell: its thumbnail, read into the swatch (the grey ramp when it has none),
// written as the cell's picture.
void GalleryAddPresetItem(WorkState* workState, const char* presetPath, GalleryWriter* writer)
{
    // A new row opens at column 1, and AdvanceColumn below closes it once it is full.
    if (writer->column == 1)
        GalleryStartRow(writer);
    writer->boldCaptions = 0;
    // The ramp goes in first, so a preset with no thumbnail still yields a picture. Whether a
    // thumbnail was found is never checked.
    SwatchFillRamp(workState);
    PathRecord preset{};
    PathRecordFromBuffer(&preset, presetPath, StrLenBounded(presetPath));
    uint8_t found = 0;
    ReadSettingsStream(workState, &preset, kReadThumbnailOnly, &found);

    // The picture's file name is the preset's name without its extension, plus .jpg, passed
    // through SanitizeFileNameChars and placed inside web_images. HtmlWriteImgTag builds its src
    // from the same file name through the same sanitizing.
    char name[kPathChars];
    PathFileName(name, presetPath);
    PathStripExtension(name);
    PathAppendJpg(name, kPathChars);
    SanitizeFileNameChars(name);
    PathRecord picture{};
    PathRecordJoin(&picture, writer->webImages.path, name, kPathChars);
    // The cell is written before the picture, so a failed JPEG still leaves a complete cell. The
    // noted error then makes GalleryPageEnd drop the page.
    GalleryWriteItem(presetPath, writer, kPresetPictureSide, kPresetPictureSide);
    if (!SwatchExists(workState))
        NotePictureError(writer, kExportNoImage);
    else
        NotePictureError(writer, WriteJpegExportFile(&workState->previewImage, picture.path, kExportPresetThumbnail));
    AdvanceColumn(writer);
}

// A JPEG keeps no transparency: where a dot's picture is transparent it is laid on the
// checkerboard that the dialog's preview shows there, rather than turning black.
void LayOnPreviewCheckerboard(TiledImage* image)
{
    for (int32_t y = 0; y < image->levelHeight[0]; ++y)
        for (int32_t x = 0; x < image->levelWidth[0]; ++x) {
            // Alpha is clamped to 0..1 before compositing. shown starts as the opaque checkerboard
            // grey for (x, y), RgbaOver lays the pixel on it, and the result replaces the pixel.
            float pixel[4];
            TiledImageGetPixelFloat(x, y, image, 0, pixel);
            pixel[3] = std::clamp(pixel[3], 0.0f, 1.0f);
            const float c = CheckerboardValue(x, y);
            float shown[4] = {c, c, c, 1.0f};
            RgbaOver(pixel, shown);
            TiledImagePutPixelNearest(x, y, image, 0, shown);
        }
}

// The pixel format of the pictures of memory dots: the source's, or the host's depth before the
// source is loaded.
int32_t GalleryPixelFormat(const WorkState* workState, int32_t* addressing)
{
    const TiledImage& source = workState->imageSlots[0];
    // A source with tiles is loaded, so its format and addressing are reused. Otherwise the
    // picture gets clamp addressing and a format built from the host's bytes per channel.
    if (source.tileCount > 0) {
        *addressing = source.addressingMode;
        return source.pixelFormat;
    }
    *addressing = kAddressClamp;
    return ExportPixelFormat(ExportBytesPerChannel());
}

}  // namespace

bool GalleryPageIsShown(const char* pagePath)
{
    // At least one character must come before the extension (n > m), so a path that is only
    // ".html" is not shown. For "page.html", n = 9 and m = 5, so the last five characters are
    // compared at offset 4.
    const int32_t n = StrLenBounded(pagePath);
    for (const char* extension : {".html", ".htm"}) {
        const int32_t m = StrLenBounded(extension);
        if (n > m && StrMatchAtNoCase(extension, pagePath, m, n - m))
            return true;
    }
    return false;
}

OSErr WriteWebImage(GalleryWriter* writer, const char* fileName, const uint8_t* bytes, int32_t length)
{
    PathRecord path{};
    // The file goes into the page's web_images folder. If opening fails, that error returns before
    // any byte is written; otherwise TextWriterFinish's result is returned.
    PathRecordJoin(&path, writer->webImages.path, fileName, kPathChars);
    TextWriter file;
    const OSErr opened = TextWriterOpen(&file, path.path);
    if (opened != kNoErr)
        return opened;
    TextWriteBytes(&file, bytes, length);
    return TextWriterFinish(&file);
}

OSErr WriteFrameImages(GalleryWriter* writer)
{
    // Stops at the first GIF that fails; the GIFs already written stay.
    for (const FrameImage& image : kFrameImages) {
        const OSErr written = WriteWebImage(writer, image.name, image.bytes, image.length);
        if (written != kNoErr)
            return written;
    }
    return kNoErr;
}

OSErr GalleryPageBegin(const char* pagePath, const char* sourceFolder, GalleryWriter* writer, int32_t kind,
                       int32_t columns)
{
    // Columns are clamped to 1..10, so 0 becomes 1 and 12 becomes 10. Every field is set before
    // the first return, so the writer's state is defined however Begin ends.
    writer->columns = std::clamp(columns, 1, kGalleryMaxColumns);
    writer->column = 1;
    writer->row = 1;
    writer->pageKind = kind;
    writer->boldCaptions = 0;
    writer->pictureError = kNoErr;
    writer->page.open = false;
    // The path and its terminator must fit in kPathChars; a null path fails the same way.
    if (!pagePath || StrLenBounded(pagePath) + 1 > kPathChars)
        return kFileOpenErr;

    PathRecord folder{};
    FolderOf(pagePath, folder.path);
    int32_t systemError = 0;
    // The picture folder is made beside the page before anything else. If no folder path comes
    // back, the result is kFileOpenErr and no failure is reported.
    const OSErr made = PathRecordMakeSubfolder(&folder, kWebImagesFolder, &writer->webImages, &systemError);
    if (writer->webImages.path[0] == 0)
        return kFileOpenErr;
    // The folder that could not be made is what failed, not the first picture meant for it.
    if (made != kNoErr) {
        ExportReportFailed(writer->webImages.path, made, systemError);
        return made;
    }
    // The frame GIFs are written first and the page file is opened last, so a failure up to here
    // leaves no page file open.
    const OSErr frames = WriteFrameImages(writer);
    if (frames != kNoErr)
        return frames;
    const OSErr opened = TextWriterOpen(&writer->page, pagePath);
    if (opened != kNoErr)
        return opened;

    // The title names presets or memory dots. The heading adds the source folder for presets and "
    // memory dots " for the dots page.
    Put(writer, "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">");
    Put(writer, "\r\n\r\n");
    Put(writer, "<html>\r\n");
    Put(writer, "<head>\r\n");
    Put(writer, "<meta http-equiv=\"content-type\" content=\"text/html;charset=ISO-8859-1\">\r\n");
    Put(writer, "<meta name=\"generator\" content=\"Bramble Hook ");
    Put(writer, kProductName);
    Put(writer, "\">");
    Put(writer, "<title>");
    Put(writer, kProductName);
    Put(writer, kind == kGalleryMemoryDots ? " memory dots" : " presets");
    Put(writer, "</title>\r\n");
    Put(writer, "</head>");
    Put(writer, "\r\n\r\n");
    Put(writer, "<body bgcolor=\"#ffffff\">\r\n");
    Put(writer, "<p><br>");
    Put(writer, "\r\n\r\n");
    Put(writer, "<font size=\"4\" face=\"Gill Sans,Verdana,Helvetica,Arial,Geneva\"><b>");
    Put(writer, kProductName);
    // Only the presets page passes a folder; the memory-dots page passes null.
    if (sourceFolder) {
        Put(writer, " presets from ");
        HtmlWriteFolderName(sourceFolder, &writer->page);
    }
    if (kind == kGalleryMemoryDots)
        Put(writer, " memory dots ");
    Put(writer, "<br>\r\n</b></font></p>");
    // This is the gallery table that GalleryPageEnd closes; rows and cells are written between the
    // two.
    Put(writer, "<table width=\"100%\" border=\"0\" cellspacing=\"12\" cellpadding=\"0\" align=\"center\">");
    return kNoErr;
}

void GalleryStartRow(GalleryWriter* writer) { Put(writer, "<tr>"); }

void HtmlWriteImgTag(GalleryWriter* writer, int32_t width, int32_t height, const char* name, const char* extension,
                     bool withAlt)
{
    // The name is sanitized, reduced to its file name and stripped of its extension. The given
    // extension is then appended, so a preset's file name points at its .jpg picture.
    char cleaned[kPathChars];
    StrCopy(cleaned, name, kPathChars);
    SanitizeFileNameChars(cleaned);
    char stem[kPathChars];
    PathFileName(stem, cleaned);
    PathStripExtension(stem);

    TextWriter* page = &writer->page;
    Put(writer, "<img src=\"");
    Put(writer, kWebImagesFolder);
    Put(writer, "/");
    // In src each byte of the stem is URL-escaped; in alt the same stem is written as HTML-escaped
    // text.
    for (int32_t i = 0; stem[i] != 0; ++i)
        HtmlWriteUrlChar(uint8_t(stem[i]), page);
    Put(writer, extension);
    Put(writer, "\"");
    if (withAlt) {
        Put(writer, " alt=\"");
        for (int32_t i = 0; stem[i] != 0; ++i)
            HtmlWriteChar(uint8_t(stem[i]), page);
        Put(writer, extension);
        Put(writer, "\"");
    }
    Put(writer, " width=\"");
    TextWriteInt(page, width);
    Put(writer, "\" height=\"");
    TextWriteInt(page, height);
    Put(writer, "\" border=\"0\">");
}

void HtmlOpenFrame(GalleryWriter* writer, int32_t width, int32_t height)
{
    // The frame table adds 3 pixels on each side, 2 above and 5 below. For an 88 x 88 picture it
    // is 94 wide and 95 high, with a 94 x 2 top GIF and a 3 x 88 left GIF. The middle cell is left
    // open for the picture.
    Put(writer, "<table id=\"Table_01\" width=");
    TextWriteQuotedInt(&writer->page, width + 6);
    Put(writer, " border=\"0\" cellspacing=\"0\" cellpadding=\"0\" height=");
    TextWriteQuotedInt(&writer->page, height + 7);
    Put(writer, ">\r\n<tr>\r\n<td colspan=\"3\">");
    HtmlWriteImgTag(writer, width + 6, 2, "top", ".gif", false);
    Put(writer, "</td>\r\n</tr>\r\n<tr>\r\n<td>");
    HtmlWriteImgTag(writer, 3, height, "left", ".gif", false);
    Put(writer, "</td>\r\n<td>");
}

void HtmlCloseFrame(GalleryWriter* writer, int32_t width, int32_t height)
{
    // Closes the middle cell, then adds the 3-pixel right GIF and the 5-pixel bottom GIF spanning
    // width + 6, matching HtmlOpenFrame's sizes.
    Put(writer, "</td>\r\n<td>");
    HtmlWriteImgTag(writer, 3, height, "right", ".gif", false);
    Put(writer, "</td>\r\n</tr>\r\n<tr>\r\n<td colspan=\"3\">");
    HtmlWriteImgTag(writer, width + 6, 5, "bottom", ".gif", false);
    Put(writer, "</td>\r\n</tr>\r\n</table>\r\n");
}

void GalleryWriteItem(const char* itemPath, GalleryWriter* writer, int32_t width, int32_t height)
{
    Put(writer, kCellStart);
    Put(writer, kCrLf);
    char name[kPathChars];
    // name keeps its extension for the img tag and loses it only for the caption.
    PathFileName(name, itemPath);
    HtmlOpenFrame(writer, width, height);
    HtmlWriteImgTag(writer, width, height, name, ".jpg", true);
    HtmlCloseFrame(writer, width, height);
    Put(writer, "<div align=\"center\">\r\n<br><font  size=\"3\" face=\"Gill Sans,Verdana,Helvetica,Arial\">");
    // Both pages leave boldCaptions at 0, so their captions come out plain.
    if (writer->boldCaptions)
        Put(writer, "<b>");
    PathStripExtension(name);
    for (int32_t i = 0; name[i] != 0; ++i)
        HtmlWriteChar(uint8_t(name[i]), &writer->page);
    if (writer->boldCaptions)
        Put(writer, "</b>");
    Put(writer, "</font></div></td>\r\n\r\n");
}

void GalleryWriteBlankItem(GalleryWriter* writer)
{
    Put(writer, kCellStart);
    // An empty cell that keeps the last row's width; it advances the column just as a picture
    // does.
    Put(writer, "<p></p>\r\n<div align=\"center\">\r\n");
    Put(writer, "<p><font face=\"Hoefler Text,Times New Roman,Georgia,Times\"><b></b></font></p>\r\n");
    Put(writer, "</div>\r\n</td>\r\n\r\n");
    AdvanceColumn(writer);
}

void GalleryWriteCaptionRow(GalleryWriter* writer)
{
    // One empty cell per column, giving vertical space between rows of pictures.
    Put(writer, "\r\n<tr>");
    for (int32_t c = 0; c < writer->columns; ++c)
        Put(writer, "<td align=\"center\" valign=\"top\" width=\"20%\"><p>&nbsp;</p></td>");
    Put(writer, "</tr>");
}

OSErr GalleryPageEnd(GalleryWriter* writer)
{
    // Pads an unfinished row. With 5 columns and 7 cells, column is 3, so blanks go at 3, 4 and 5,
    // and the last one takes column to 6, which closes the row. A row left exactly full has column
    // 1 and gets no blanks.
    while (writer->column > 1 && writer->column <= writer->columns)
        GalleryWriteBlankItem(writer);
    Put(writer, "</table><br>\r\n</body></html>");
    // A failed picture drops the page file even though its closing markup was written. Pictures
    // already saved in web_images stay.
    if (writer->pictureError != kNoErr) {
        TextWriterAbandon(&writer->page);
        return writer->pictureError;
    }
    return TextWriterFinish(&writer->page);
}

int16_t WritePresetsPage(WorkState* workState, const char* pagePath, const char* sourceFolder)
{
    char folder[kPathChars];
    // Copied with one byte spare so that a separator can be added. A null folder becomes empty and
    // gets no separator.
    StrCopy(folder, sourceFolder ? sourceFolder : "", kPathChars - 1);
    const int32_t length = StrLenBounded(folder);
    if (length > 0 && !PathIsSeparator(folder[length - 1]))
        StrAppendChar(folder, kPathSeparator, kPathChars);

    GalleryWriter writer;
    const OSErr begun = GalleryPageBegin(pagePath, folder, &writer, kGalleryPresets, kPresetColumns);
    if (begun != kNoErr)
        return begun;
    // std::sort on std::string compares bytes, so upper case sorts first: "Zest" comes before
    // "amber".
    std::vector<std::string> names;
    PlatformListFolderFiles(folder, CollectPreset, &names);
    std::sort(names.begin(), names.end());
    SwatchCopy swatch;
    // Thumbnails are read into the swatch, so it is kept here and put back after the loop, even
    // when the loop stops early.
    KeepSwatch(workState, &swatch);
    for (const std::string& name : names) {
        PathRecord preset{};
        PathRecordJoin(&preset, folder, name.c_str(), kPathChars);
        // A joined path that does not fit comes back empty. It is noted as kFileOpenErr, and the
        // page is then dropped.
        if (preset.path[0] == 0) {
            NotePictureError(&writer, kFileOpenErr);
            break;
        }
        GalleryAddPresetItem(workState, preset.path, &writer);
        // The first failed thumbnail ends the list.
        if (writer.pictureError != kNoErr)
            break;
    }
    PutSwatchBack(workState, &swatch);
    return GalleryPageEnd(&writer);
}

int16_t RenderGalleryImage(int32_t slot, WorkState* workState, const char* picturePath, uint8_t* cancel,
                           int32_t* width, int32_t* height)
{
    WorkBuffer* buffer = workState ? workState->workBuffer : nullptr;
    if (!buffer)
        return kExportNoImage;
    // The user's settings come back from memory, whatever happens to the files of the dots.
    SettingsRecord* user = static_cast<SettingsRecord*>(std::malloc(sizeof(SettingsRecord)));
    if (!user)
        return kMemFullErr;
    std::memcpy(static_cast<void*>(user), gSettings, sizeof(SettingsRecord));
    HostRequestState hostState;
    SaveHostRequestState(&hostState, workState);
    // Output is redirected to the export image for the render. It is set back at the end, together
    // with the host request state.
    TiledImage* const keptOutput = buffer->outputImage;
    TiledImage* image = &buffer->exportImage;
    gSettings->runMode = 2;
    buffer->outputImage = image;
    gSettings->exportKind = kExportCurrentView;
    ExportDescriptor descriptor;
    FillExportDescriptor(workState, &descriptor, HostGetBufferProcs());
    // The descriptor's size is fitted to kGalleryPictureLimit and reported before any rendering,
    // so the cell gets its size even when rendering fails.
    int32_t w = descriptor.width;
    int32_t h = descriptor.height;
    FitSizeToLongestSide(&w, &h, kGalleryPictureLimit);
    *width = w;
    *height = h;

    int16_t result = kNoErr;
    int32_t addressing = kAddressClamp;
    const int32_t format = GalleryPixelFormat(workState, &addressing);
    TiledImageBind(image, &buffer->kernelTable);
    if (!TiledImageCreate(image, w, h, format, addressing)) {
        result = kExportNoImage;
    } else {
        // After the dot is loaded, run mode and export kind are set again and the descriptor is
        // refilled. The fitted size then replaces the descriptor's size.
        result = LoadMemoryDot(workState, slot);
        if (result == kNoErr) {
            gSettings->runMode = 2;
            gSettings->exportKind = kExportCurrentView;
            FillExportDescriptor(workState, &descriptor, HostGetBufferProcs());
            descriptor.width = w;
            descriptor.height = h;
            result = RenderExportImage(workState, image, 1, cancel, &descriptor);
        }
        if (result == kNoErr) {
            // Only a successfully rendered picture is composited and written. The image is
            // released whether or not these steps succeed.
            LayOnPreviewCheckerboard(image);
            result = WriteJpegExportFile(image, picturePath, kNoKeywordKind);
        }
        TiledImageRelease(image);
    }
    // Every path that gets past the allocation restores the user's settings, frees the copy, and
    // restores the output image and the host state.
    std::memcpy(static_cast<void*>(gSettings), user, sizeof(SettingsRecord));
    std::free(user);
    buffer->outputImage = keptOutput;
    RestoreHostRequestState(&hostState, workState);
    return result;
}

int16_t WriteRenderedGalleryPage(WorkState* workState, const char* pagePath, const uint8_t filled[kGalleryDots])
{
    GalleryWriter writer;
    const OSErr begun = GalleryPageBegin(pagePath, nullptr, &writer, kGalleryMemoryDots, kMemoryDotColumns);
    if (begun != kNoErr)
        return begun;
    workState->progressTotal = 0;
    workState->progressCount = 0;
    // progressTotal counts only filled dots: if slots 0, 2 and 3 are filled, it is 3.
    for (int32_t slot = 0; slot < kGalleryDots; ++slot)
        workState->progressTotal += filled[slot] ? 1 : 0;
    SwatchCopy swatch;
    KeepSwatch(workState, &swatch);
    uint8_t cancel = 0;
    // The loop ends after the first noted failure, but the failing dot's cell is still written.
    for (int32_t slot = 0; slot < kGalleryDots && writer.pictureError == kNoErr; ++slot) {
        if (!filled[slot])
            continue;
        // Cancellation is checked before each filled dot. It is noted as kExportCancelled, which
        // drops the page.
        ExportReportProgress(workState, &cancel);
        if (cancel) {
            NotePictureError(&writer, kExportCancelled);
            break;
        }
        if (writer.column == 1)
            GalleryStartRow(&writer);
        char name[kPathChars];
        // Slots are 0-based and names 1-based: slot 0 gives "dot 1", and .jpg is then appended.
        std::snprintf(name, sizeof name, "dot %d", int(slot + 1));
        PathAppendJpg(name, kPathChars);
        PathRecord picture{};
        PathRecordJoin(&picture, writer.webImages.path, name, kPathChars);
        int32_t width = 0;
        int32_t height = 0;
        // A path that does not fit is noted as kFileOpenErr without rendering, and width and
        // height then stay 0.
        NotePictureError(&writer, picture.path[0] ? RenderGalleryImage(slot, workState, picture.path, &cancel, &width,
                                                                       &height)
                                                  : kFileOpenErr);
        GalleryWriteItem(picture.path, &writer, width, height);
        AdvanceColumn(&writer);
        ++workState->progressCount;
    }
    PutSwatchBack(workState, &swatch);
    return GalleryPageEnd(&writer);
}

int16_t ExportPresetsPage(WorkState* workState, const char* pagePath, const char* sourceFolder)
{
    const int16_t result = WritePresetsPage(workState, pagePath, sourceFolder);
    // Every result goes to the report, success included. The page opens in the shell only on
    // success and only for .html or .htm.
    ExportReportFailed(pagePath, result, 0);
    if (result == kNoErr && GalleryPageIsShown(pagePath))
        PlatformOpenInShell(pagePath);
    return result;
}

int16_t ExportMemoryDotsPage(WorkState* workState, const char* pagePath, const uint8_t filled[kGalleryDots],
                             const ExportProgress* progress)
{
    // The progress callback is installed only while the page is written, and it is cleared before
    // the result is reported.
    ExportSetProgress(progress);
    const int16_t result = WriteRenderedGalleryPage(workState, pagePath, filled);
    ExportSetProgress(nullptr);
    ExportReportFailed(pagePath, result, 0);
    if (result == kNoErr && GalleryPageIsShown(pagePath))
        PlatformOpenInShell(pagePath);
    return result;
}
