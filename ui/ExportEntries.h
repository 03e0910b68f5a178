// The exports the main dialog starts: each asks for its file with a save dialog in the export
// folder and runs its job beside a progress window. 0 when done; 199 when a save dialog or the
// job was cancelled, or a progress window was already open; else the job's failure.
#pragma once

#include <cstdint>

struct WorkState;

int16_t ExportResultPsd(WorkState* workState);
int16_t ExportCubeMapPsd(WorkState* workState);
int16_t ExportPolyFacesPsd(WorkState* workState);
int16_t SaveFacesMapPsdDialog(WorkState* workState);
int16_t SaveObjFileDialog(WorkState* workState);
// The brick sphere's plan, statistics page and LDraw file, by the settings' flags.
int16_t ExportBrickSphereSet(WorkState* workState);
// The export the polyhedron dialog chose: images of all faces, the geometry, or the faces map.
int16_t ExportChosenFaces(WorkState* workState);
// The page of the presets of a folder the user picks, and the page of the memory dots.
int16_t ExportPresetsPageFromDialog(WorkState* workState);
int16_t ExportMemoryDotsPageFromDialog(WorkState* workState);
