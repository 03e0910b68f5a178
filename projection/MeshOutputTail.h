// The steps of the output mapper's tail that need the output's solid: the face lookup of the
// mesh outputs and the status of a hit, and the marks and brick-sphere view that join the
// tail with their own parts.
#pragma once

#include <cstdint>

#include "projection/FaceLookupState.h"
#include "projection/Vec3.h"

struct PixelCell;
struct ProjectionContext;
struct SolidRecord;
struct TiledImage;

// The net triangle under the unit point (x, y) and its direction on the unturned sphere.
void MapOutputThroughMesh(const ProjectionContext* ctx, float x, float y, Vec3f* d,
                          uint8_t* miss, FaceLookupState* search);
// The faces map (kOutputFacesMap): the face of the output's solid that the turned direction of (x, y) meets.
void MapMeshTexturePoint(const ProjectionContext* ctx, float x, float y, Vec3f* d,
                         uint8_t* miss, FaceLookupState* search);
// The status of the search's hit (face, cell, region or group) and the face itself.
void MeshHitStatus(const ProjectionContext* ctx, const FaceLookupState* search, int32_t* status,
                   int32_t* face);
// A miss of the input mapper keeps the face in the status (-10001 - s).
bool SolidReportsBackSide(const SolidRecord* solid);
// The unit axis of face n of the solid, false when the solid has no face n.
bool SolidFaceViewAxis(const SolidRecord* solid, int32_t face, Vec3f* axis);
// On the square dihedra drawn as conformal squares (kinds 182, 184, 186, 188): the net point
// (x, ya) of the last hit, carried by its island's anchor triangle onto the reference triangle
// of the conformal square, replaces the mesh's direction. Other solids and misses keep d.
void RefineMeshPoint(Vec3f* d, const SolidRecord* solid, float x, float ya, uint8_t* miss,
                     const FaceLookupState* search, TiledImage* image);
// The marker mark of a cell: the squared distance from the point of the last search to the
// nearest marker of the cell's linked strips, less the marker's size squared (99999 without
// one); markerFlag 0 when the point lies in front of that marker's plane.
void MarkNearestMarker(const ProjectionContext* ctx, Vec3 hitPoint, PixelCell* cell);
// The brick preview (kOutputBrickPreview): the brick-sphere view fills the cell itself.
void MapBrickSpherePoint(const ProjectionContext* ctx, PixelCell* cell);
// The solid's selected face, -1 for all faces, and whether its lookup keeps to the window.
int32_t SolidSelectedFace(const SolidRecord* solid);
int32_t SolidLookupOption(const SolidRecord* solid);
