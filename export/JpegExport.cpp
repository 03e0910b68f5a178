// The JPEG export writer: keyword and Exif blocks, the host's profile, the thumbnail writer's
// compression, and the file put in place only when all of it was written.
#include "export/JpegExport.h"

#include "export/ExportKeywords.h"
#include "export/ExportReport.h"
#include "export/MetadataBlock.h"
#include "host/HostAccess.h"
#include "host/SettingsThumbnails.h"

OSErr WriteJpegExport(const TiledImage* image, FileHandle* file, const char* target, int32_t keywordKind)
{
    MetadataBlock iptc;
    MetadataBlock exif;
    MetadataBlockInitKeywords(&iptc);
    AddExportKeywords(&iptc, nullptr, keywordKind);
    MetadataBlockInit(&exif);
    BuildExifBlock(&exif, kMetadataJpeg, false);

    Handle profile = gFilterRecord ? HostGetICCprofileData() : nullptr;
    const uint8_t* icc = profile ? reinterpret_cast<const uint8_t*>(HostLockHandle(profile, false)) : nullptr;
    const int32_t iccSize = icc ? HostGetICCprofileSize() : 0;
    const int16_t written = WriteThumbnailJpeg(image, file, false, kExportJpegQuality, iccSize, icc, &iptc, &exif);
    if (icc)
        HostUnlockHandle(profile);
    MetadataBlockFree(&iptc, 0);
    MetadataBlockFree(&exif, 0);

    OSErr result = kNoErr;
    switch (written) {
    case kThumbnailWritten:
    case kThumbnailMarkersOmitted:  // the picture is whole; a marker too large was left out
        break;
    case kThumbnailNoImage:
    case kThumbnailNoPixels:
        result = -99;
        break;
    case kMemFullErr:
        result = kMemFullErr;
        break;
    default:
        result = kWriteErr;
        break;
    }
    if (result != kNoErr) {
        ExportFileAbandon(file, target, result);
        return result;
    }
    return ExportFileFinish(file, target);
}

OSErr WriteJpegExportFile(const TiledImage* image, const char* path, int32_t keywordKind)
{
    FileHandle file;
    if (ExportFileOpen(path, &file) != kNoErr)
        return kFileOpenErr;
    return WriteJpegExport(image, &file, path, keywordKind);
}
