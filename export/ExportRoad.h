// Every export the filter offers, run from a chosen path: the Photoshop and JPEG jobs, the
// entries that record an export's kind and run its job, the brick-sphere set and the HTML
// pages. The save and progress dialogs sit above: they choose the path, show the progress this
// road reports and pass on a cancel. Everything runs on the host's thread during a run; the
// renders use the workers.
#pragma once

#include <cstdint>

#include "export/ExportPasses.h"
#include "host/StringUtils.h"
#include "protocol/FilterProtocol.h"

struct WorkState;

enum ExportJobType : int32_t {
    kExportJobPsd = 2,
    kExportJobJpeg = 5,
};

// Results of the exports; the failures of the writers (-20 a write, -108 memory, -98 a
// document too large for its format, 999 a source that cannot be read) are passed on as well.
enum ExportResult : int16_t {
    kExportDone = 0,
    kExportCancelled = 199,  // the user cancelled: a save dialog, or the job
    kExportOpenFailed = 99,  // a file that cannot be created, or a path beyond 260 characters
    kExportNoImage = -99,    // an export image that cannot be allocated
};

// What a chosen path can be exported as.
enum ExportAction : int32_t {
    kExportActionResultPsd = 0,  // the result at a chosen size, one layer
    kExportActionCubeMap,        // six flat documents, name_d.psd to name_f.psd
    kExportActionPolyFaces,      // one layer per face group of the current solid
    kExportActionSpherePlan,     // the brick sphere's plan, one layer per brick layer
    kExportActionFacesMap,       // the texture map of the current solid's faces
    kExportActionObjBundle,      // texture JPEG, OBJ, STL and MTL side by side
    kExportActionSphereStats,    // the brick sphere's statistics page
    kExportActionLDraw,          // the brick sphere's LDraw model
    kExportActionPresetsPage,    // the thumbnails of the presets of the settings' source folder
    kExportActionCount,
};

// What the save dialog of an action proposes: its default name (proposed with its extension,
// or without it so that the dialog adds that of its filter), title and file kind.
struct ExportFileChoice {
    const char* defaultName;
    const char* title;
    int32_t fileKind;  // 2 Photoshop, 3 HTML, 4 LDraw, 6 Wavefront
    bool nameWithExtension;
};
const ExportFileChoice* ExportFileChoiceOf(int32_t action);

// The jobs. Each saves the host's requests, renders in run mode 2 and puts them back. 0 done;
// 199 after a cancel (the file being written is finished, no further one is started); or the
// first failure, after which no file is left half written.
int16_t ExportPsdJob(WorkState* workState, const PathRecord* path, uint8_t* cancel);
int16_t ExportJpegJob(WorkState* workState, const PathRecord* path, uint8_t* cancel);
int16_t StartFacesMapPsdJob(WorkState* workState, const char* path, uint8_t* cancel);

// One export to a chosen path: records the export's kind in the settings and runs it, telling
// the progress before each layer or file; the settings are otherwise as they were afterwards.
// The path is refused (99) when it does not fit 260 characters. Pages are opened in the
// system's viewer once written.
int16_t ExportToPath(WorkState* workState, int32_t action, const char* path, const ExportProgress* progress);

// Asks the user for the file of an action: false when cancelled; path holds kPathChars.
using ExportPathChooser = bool (*)(void* context, int32_t action, char* path);
// The brick-sphere set, by the settings' flags: the plan, then the statistics page, then the
// LDraw file, each asked for in turn. A plan cancelled or failed skips the page; the LDraw file
// is still offered. 0, or the first cancel or failure.
int16_t ExportSpherePlanSet(WorkState* workState, ExportPathChooser choose, void* context,
                            const ExportProgress* progress);
