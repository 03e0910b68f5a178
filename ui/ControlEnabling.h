// Which controls of the main dialog mean something for the output projection chosen: the enable
// flag of every control id, the output-dependent groups, and how a flag reaches its control.
#pragma once

#include <cstdint>

struct WorkState;

// One flag per control id 0 to 200 (the zoom and settings transfers write up to id 200).
constexpr int32_t kEnableFlagCount = 201;

// What the enabling asks of an output projection.
struct OutputTraits {
    bool usesNet;        // unfolds a solid into a net: tabs and the polyhedron exports
    bool usesSolid;      // built on a solid: the faces option
    bool sphericon;      // a sphericon solid kind
    bool traced;         // one of the two traced solid kinds
    bool tracedVariant;
    bool petalBase;      // a petal or star construction on a base projection
    bool faceGrid;       // faces laid out in a grid
};

// The groups' flags of one output.
struct OutputControlFlags {
    bool fov;
    bool tabs;
    bool faces;
    bool facesExport;
    bool blend;
};

OutputTraits OutputTraitsOf(int32_t outputIndex);
OutputControlFlags ComputeOutputControlFlags(int32_t outputIndex, const OutputTraits& traits);

// The enable flags of the run (in the WorkBuffer); null before the run's buffers exist.
int32_t* ControlEnableFlags();
bool IsControlEnabled(int32_t id);
void ResetControlEnableFlags(WorkState* workState);
void SetControlEnableFlag(int32_t id, bool enabled);

void SetOutputControlFlags(int32_t outputIndex);
void ApplyControlEnabled(int32_t id, void* window);
void ApplyOutputControlEnabling(int32_t outputIndex, void* window);
// The image-dependent flags at the dialog's start: blend controls of floating-point images.
void ApplyAllControlEnabling(void* window);
