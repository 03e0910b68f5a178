// The brick sphere's exports: the plan pictures, one per layer, drawn into the export image;
// the colour counts and the statistics page that shows them; and the LDraw model, one 1 x 1
// plate or brick per filled cell, a building step per layer.
#pragma once

#include <cstdint>

#include "protocol/FilterProtocol.h"

struct BrickColourCounts;
struct BrickGrid;
struct ExportDescriptor;
struct TiledImage;
struct WorkState;

// Plan layer n (counted from 1) of the descriptor's grid into the image, as the layered writer
// calls it. Layer 1 builds the grid from the settings; the last layer counts its colours into
// the work buffer and frees its cells. An abort asked by the host sets the cancel flag. 0, or
// -108 when the grid has no cells: then nothing is drawn, and the file must not be written.
OSErr RenderSpherePlanLayer(WorkState* state, TiledImage* image, int32_t n, uint8_t* cancel,
                            ExportDescriptor* descriptor);
// Pass 0 draws the cell empty (white with a grey border), pass 1 a filled cell in its colour
// with a black border, a hidden one with a black dot.
void DrawBrickPlanCell(const BrickGrid* grid, TiledImage* image, int32_t x, int32_t y, int32_t z, int32_t pass);
// Both passes over layer z (counted from 0).
void DrawBrickPlanLayer(const BrickGrid* grid, TiledImage* image, int32_t z);

void CountBrickColours(const BrickGrid* grid, BrickColourCounts* counts);
// Marks the counts as not made by the export now starting.
void BrickColourCountsForget(BrickColourCounts* counts);
// Builds a grid from the settings only to count its colours; 0, or -108 without cells.
OSErr CountBrickColoursFromSettings(WorkState* state, BrickColourCounts* counts);

// Writes the statistics page of the work buffer's counts, counting first when no count of
// this export exists. 0; 99 when the file cannot be opened; -108 when no grid could be made
// to count (nothing is written); -20 when a write failed.
OSErr WriteSphereStatsPage(WorkState* state, const char* path);

// Builds a grid from the settings and writes its LDraw file: 1 when the grid has no cells (no
// file is written), else the result of WriteLDrawFile.
OSErr ExportBrickSphereLDraw(WorkState* state, const char* path);
// 0; 99 when the file cannot be opened; -20 when a write failed.
OSErr WriteLDrawFile(BrickGrid* grid, const char* path);
void WriteLDrawLayer(BrickGrid* grid);
void WriteLDrawBrick(BrickGrid* grid, int32_t x, int32_t y, int32_t z);
