// Building a piece's projection contexts from the settings and the work state on the calling
// thread, and the output and source sizes they record.
#pragma once

#include <cstdint>

struct FaceLookupState;
struct ProjectionContext;
struct WorkState;

// The size fields of a projection context, in the context's order. Aspect is height / width.
struct ContextOutputSize {
    float outputWidth;
    float outputHeight;
    float aspect;
    float filterWidth;
    float filterHeight;
    float filterAspect;
    float inverseWidth;
    float inverseHeight;
};

void FilterRectAspect(const WorkState& state, float* width, float* height, float* aspect);
// The filter rectangle, or the export image in run mode 2.
void GetOutputSize(const WorkState& state, int32_t runMode, float* width, float* height,
                   float* aspect);
void SetContextOutputSize(const WorkState& state, int32_t runMode, ContextOutputSize* size);

// Fills the context from gSettings and the work state. The renderer sets the source image,
// the piece and its piece fields first (the build keeps them and clears everything else), and
// initialises the piece's two lookup states; outputSearch, the piece's first, then takes the
// output code, tiling scale and anamorphosis mode (null when there is none).
void BuildProjectionContext(WorkState* workState, ProjectionContext* context,
                            FaceLookupState* outputSearch);
// Zoom divisor and scroll offsets of the settings, the shared kernel table and a row buffer.
void SetContextViewAndTables(WorkState* workState, ProjectionContext* context);
// For index 1 the target becomes a copy of the source that reads image slot 2 and is spun a
// quarter turn further; the target's piece fields stay as they were for every index.
void CopyContextForSecondView(const ProjectionContext* source, ProjectionContext* target,
                              int32_t index);
// The mid colour, the output size fields and the solid, input solid and brick grid pointers.
void AttachContextRecords(WorkState* workState, ProjectionContext* context);
void BuildIndicatrixPoints(ProjectionContext* context);
