// The render passes of the exports and their dispatcher: each pass renders the current settings,
// changed as its export needs, into the work buffer's export image (run mode 2), and leaves the
// settings, the render rectangle and the host's requests as it found them.
#pragma once

#include <cstdint>

#include "protocol/FilterProtocol.h"

struct ExportDescriptor;
struct TiledImage;
struct WorkState;

// The progress window's side of a job: told of the layers done and of all before each layer
// (or file), after each finished piece of a render and after each row written, it answers true
// when the user asked to cancel. It is called often: what it shows it may show less often.
struct ExportProgress {
    bool (*report)(void* context, int32_t done, int32_t total);
    void* context;
};

// The progress of the job now running, or null; the jobs set it for their duration, and with it
// the export's cancel starts clear and the render stops at the next piece once it is set.
void ExportSetProgress(const ExportProgress* progress);
// Reports the work state's progress count and total; sets *cancel when the user asked to stop.
void ExportReportProgress(WorkState* workState, uint8_t* cancel);
// Reports the progress as above; true once the user asked to stop (and from then on).
bool ExportCancelRequested();
// Whether the user has asked to stop the export now running, without asking again.
bool ExportCancelled();

// The dispatcher: renders layer `layer` (counted from 1) of the descriptor's export into the
// image: the plan layer, cube face, face group or faces map of the kind, or the current view.
// 0, or the error of a render that did not complete (the layer must then not be written):
// -128 when the user cancelled before or during it.
OSErr RenderExportLayer(WorkState* workState, TiledImage* image, int32_t layer, uint8_t* cancel,
                        ExportDescriptor* descriptor);
// The current settings (current view, texture map, sized result). The export image starts as a
// copy of the source when their layouts agree, so that the blend mode meets the source's pixels
// as it would the document's; otherwise it is blended over transparency.
OSErr RenderExportImage(WorkState* workState, TiledImage* image, int32_t layer, uint8_t* cancel,
                        ExportDescriptor* descriptor);
// Face 1 to 6 of a cube map (down, up, left, back, right, front): a 90-degree rectilinear view.
OSErr RenderCubeFaceLayer(WorkState* workState, TiledImage* image, int32_t face);
// Face group layer - 1 of the current solid alone.
OSErr RenderPolyFaceLayer(WorkState* workState, TiledImage* image, int32_t layer);
// The texture map of every face of the current output's solid.
OSErr RenderFacesMapLayer(WorkState* workState, TiledImage* image);

// The view of cube face 1 to 6, in degrees.
struct CubeFaceView {
    float latitude;
    float longitude;
    float spin;
};
extern const CubeFaceView kCubeFaceViews[6];
