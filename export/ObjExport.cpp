// The OBJ, MTL and STL writers and the bundle that writes them beside the texture picture.
#include "export/ObjExport.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "export/DateText.h"
#include "export/ExportDescriptor.h"
#include "export/ExportMesh.h"
#include "export/ExportReport.h"
#include "export/ExportRoad.h"
#include "export/TextWriter.h"
#include "host/HostAccess.h"
#include "host/Platform.h"
#include "host/SettingsRecord.h"
#include "host/StringUtils.h"
#include "host/TempStores.h"
#include "host/WorkState.h"
#include "projection/Vec3.h"
#include "solids/NetBuild.h"
#include "solids/NetTriangles.h"
#include "solids/SolidKinds.h"
#include "solids/SolidRecord.h"

namespace {

constexpr const char* kProductAddressLine = "# Exported from Tarvola 2 " TARVOLA_WEB_ADDRESS;
constexpr int32_t kStlHeaderBytes = 80;
constexpr int32_t kStlTriangleBytes = 50;

// The solid of the current output, the ids the files reach, and the triangles they write.
struct ExportSolid {
    SolidRecord* solid;
    int32_t lastVertex;    // the highest vertex id any face uses
    int32_t lastNetPoint;  // the highest net point id any face uses
    // The triangles were mended into a closed surface (see PrepareExportSolid): their normals
    // are then taken from the written single-precision corners.
    bool mended;
    ExportMesh mesh;
};

void CollectTriangles(ExportSolid* e);

// Builds (or keeps) the current output's solid and net as the texture was laid out, marks the
// triangles to write and winds them outwards. False when there is no solid, or none that can
// be written as a closed surface.
bool PrepareExportSolid(WorkState* workState, ExportSolid* out)
{
    SolidRecord* solid = BuildExportSolid(workState, HostGetBufferProcs());
    if (!solid)
        return false;
    out->solid = solid;
    out->lastVertex = FindMaxFaceVertexId(solid);
    out->lastNetPoint = FindMaxFaceNetPointId(solid);
    if (SolidBuildFailed(solid->errorCode) || !solid->vertices || solid->faceCount < 1 || out->lastVertex < 0 ||
        out->lastNetPoint < 0 || out->lastNetPoint >= kMaxPoints)
        return false;
    MarkExportTriangles(solid);
    CollectTriangles(out);
    // A solid whose faces are only drawn flat gives no triangles: there is nothing to write.
    if (out->mesh.triangles.empty())
        return false;
    // A build that left out degenerate faces (the rinds, strips and the daycare) meets itself
    // along seams sampled differently on either side: as given, its triangles leave slits.
    out->mended = solid->errorCode == kSolidErrorRepeatedCorner;
    if (out->mended)
        return MendExportMesh(&out->mesh);
    // Readers of OBJ and STL files take a triangle's corners counter-clockwise seen from
    // outside, and STL's normals outwards. The solid's faces run counter-clockwise seen from
    // outside, and the written positions negate one axis, which mirrors the solid, so that the
    // order 2, 1, 0 turns the right way. Faces that turn the other way are caught by the signed
    // volume of the written triangles: negative, the corners are written the other way round.
    if (ExportMeshVolume(out->mesh) < 0.0)
        for (ExportTriangle& t : out->mesh.triangles)
            std::swap(t.corners[0], t.corners[2]);
    return true;
}

// Vertex id and net point id of corner k of triangle t; false when either cannot be found.
bool TriangleCorner(const ExportSolid& e, int32_t t, int32_t k, ExportCorner* out)
{
    const SolidRecord* solid = e.solid;
    int32_t netFace = -1;
    int32_t netCorner = -1;
    MapNetTriangleCornerToFace(solid, t, k, &netFace, &netCorner);
    if (netFace < 0 || netFace >= kMaxFaces || netCorner < 0 || netCorner >= kMaxCorners)
        return false;
    out->vertex = NetCornerVertex(solid, netFace, netCorner);
    out->texture = solid->faces[netFace].netCorners[netCorner];
    return out->vertex >= 0 && out->vertex <= e.lastVertex && out->texture >= 0 && out->texture <= e.lastNetPoint;
}

// The position a vertex is written at: y negated, or x for a mirrored solid. Negation flips the
// sign bit, so a zero may be written as -0.
Vec3 WrittenPosition(const SolidRecord* solid, int32_t id)
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    GetVertexXYZ(id, solid, &x, &y, &z);
    if (solid->mirrorX)
        return Vec3{-x, y, z};
    return Vec3{x, -y, z};
}

// The exported triangles in record order, each with its corners in the order 2, 1, 0 (a
// triangle with a corner that cannot be found is left out); the written position of every
// vertex and the net points as texture points.
void CollectTriangles(ExportSolid* e)
{
    const SolidRecord* solid = e->solid;
    ExportMesh& mesh = e->mesh;
    for (int32_t i = 0; i <= e->lastVertex; ++i)
        mesh.positions.push_back(WrittenPosition(solid, i));
    for (int32_t i = 0; i <= e->lastNetPoint; ++i)
        mesh.texturePoints.push_back(ExportTexturePoint{solid->netPoints[i].x, solid->netPoints[i].y});
    for (int32_t t = 0; t < solid->netTriangleCount; ++t) {
        if (!solid->netTriangles[t].exportFlag)
            continue;
        ExportTriangle triangle;
        bool found = true;
        for (int32_t i = 0; i < 3 && found; ++i)
            found = TriangleCorner(*e, t, 2 - i, &triangle.corners[i]);
        if (found)
            mesh.triangles.push_back(triangle);
    }
}

// (Q - P) x (R - Q), normalised; the zero vector becomes (0, 0, 1).
Vec3 TriangleNormal(Vec3 p, Vec3 q, Vec3 r)
{
    const Vec3 n = Vec3Cross(Vec3Sub(q, p), Vec3Sub(r, q));
    const double length = std::sqrt(Vec3Dot(n, n));
    if (!(length > 0.0))
        return Vec3{0.0, 0.0, 1.0};
    return Vec3Scale(1.0 / length, n);
}

// The normal of a triangle whose corners are at p[0..2]. A mended surface has slivers along its
// closed seams, whose direction the rounding of their corners to single precision can turn:
// their normals are taken from the corners as a reader finds them.
Vec3 WrittenNormal(const ExportSolid& e, const Vec3 p[3])
{
    if (e.mended)
        return TriangleNormal(ExportReadPosition(p[0]), ExportReadPosition(p[1]), ExportReadPosition(p[2]));
    return TriangleNormal(p[0], p[1], p[2]);
}

void WriteLine(TextWriter* writer, const char* text)
{
    TextWrite(writer, text);
    TextWriteChar(writer, '\n');
}

void WriteTriple(TextWriter* writer, const char* key, Vec3 v)
{
    TextWrite(writer, key);
    TextWriteFloat(writer, v.x);
    TextWriteChar(writer, ' ');
    TextWriteFloat(writer, v.y);
    TextWriteChar(writer, ' ');
    TextWriteFloat(writer, v.z);
    TextWriteChar(writer, '\n');
}

// The chosen file's name without its extension, cleaned for the names of the sibling files.
void ChosenStem(const char* path, char* stem)
{
    PathFileName(stem, path);
    PathStripExtension(stem);
    SanitizeFileName(stem);
}

// Opens the file of a geometry writer and prepares the solid it writes: 0, the open error, or
// kExportNoSolid (the file is then not made).
OSErr OpenSolidFile(WorkState* workState, const char* path, TextWriter* writer, ExportSolid* e)
{
    const OSErr opened = TextWriterOpen(writer, path);
    if (opened != kNoErr)
        return opened;
    if (!PrepareExportSolid(workState, e)) {
        TextWriterAbandon(writer);
        return kExportNoSolid;
    }
    return kNoErr;
}

void PutFloat32LE(uint8_t* out, double value)
{
    const float f = float(value);
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    for (int32_t i = 0; i < 4; ++i)
        out[i] = uint8_t(bits >> (8 * i));
}

}  // namespace

void MarkExportTriangles(SolidRecord* solid)
{
    // Labels hold the claiming island + 1, so that island 0 claims a face like any other.
    SolidFillFaceLabels(0, solid);
    for (int32_t t = 0; t < solid->netTriangleCount && t < kMaxPoints; ++t) {
        NetTriangle& triangle = solid->netTriangles[t];
        triangle.exportFlag = 0;
        if (triangle.marker)
            continue;
        int32_t netFace = -1;
        int32_t netCorner = -1;
        MapNetTriangleCornerToFace(solid, t, 0, &netFace, &netCorner);
        int32_t face = -1;
        int32_t corner = -1;
        MapNetCornerToSolidCorner(netFace, netCorner, &face, &corner, solid);
        if (face < 0 || face >= kMaxFaces)
            continue;
        const int32_t island = triangle.aux + 1;
        if (SolidGetFaceLabel(face, solid) == 0)
            SolidSetFaceLabel(face, island, solid);
        if (SolidGetFaceLabel(face, solid) == island)
            triangle.exportFlag = 1;
    }
}

OSErr WriteObjFile(WorkState* workState, const char* path)
{
    TextWriter writer;
    ExportSolid e{};
    const OSErr opened = OpenSolidFile(workState, path, &writer, &e);
    if (opened != kNoErr)
        return opened;
    char stem[kPathChars];
    ChosenStem(path, stem);
    char date[kDateTextSize];
    FormatUtcDateText(date);

    WriteLine(&writer, kProductAddressLine);
    TextWrite(&writer, "# ");
    WriteLine(&writer, date);
    WriteLine(&writer, "");
    TextWrite(&writer, "mtllib ");
    TextWrite(&writer, stem);
    WriteLine(&writer, ".mtl");
    WriteLine(&writer, "");
    WriteLine(&writer, "g TarvolaPolyhedron");
    WriteLine(&writer, "");
    for (const Vec3& p : e.mesh.positions)
        WriteTriple(&writer, "v ", p);
    WriteLine(&writer, "");
    for (const ExportTriangle& t : e.mesh.triangles) {
        Vec3 p[3];
        for (int32_t i = 0; i < 3; ++i)
            p[i] = e.mesh.positions[size_t(t.corners[i].vertex)];
        WriteTriple(&writer, "vn ", WrittenNormal(e, p));
    }
    WriteLine(&writer, "");
    for (const ExportTexturePoint& point : e.mesh.texturePoints) {
        TextWrite(&writer, "vt ");
        TextWriteFloat(&writer, point.x);
        TextWriteChar(&writer, ' ');
        TextWriteFloat(&writer, 1.0 - point.y);
        TextWriteChar(&writer, '\n');
    }
    WriteLine(&writer, "");
    TextWrite(&writer, "usemtl ");
    TextWrite(&writer, stem);
    WriteLine(&writer, "_material");
    WriteLine(&writer, "");
    int32_t normal = 0;
    for (const ExportTriangle& t : e.mesh.triangles) {
        ++normal;
        TextWrite(&writer, "f");
        for (const ExportCorner& corner : t.corners) {
            TextWriteChar(&writer, ' ');
            TextWriteInt(&writer, corner.vertex + 1);
            TextWriteChar(&writer, '/');
            TextWriteInt(&writer, corner.texture + 1);
            TextWriteChar(&writer, '/');
            TextWriteInt(&writer, normal);
        }
        TextWriteChar(&writer, '\n');
    }
    WriteLine(&writer, "");
    return TextWriterFinish(&writer);
}

OSErr WriteMtlFile(const char* path)
{
    TextWriter writer;
    const OSErr opened = TextWriterOpen(&writer, path);
    if (opened != kNoErr)
        return opened;
    // The file is named by the cleaned stem already; it is not cleaned twice.
    char stem[kPathChars];
    PathFileName(stem, path);
    PathStripExtension(stem);
    WriteLine(&writer, kProductAddressLine);
    WriteLine(&writer, "#");
    WriteLine(&writer, "");
    TextWrite(&writer, "newmtl ");
    TextWrite(&writer, stem);
    WriteLine(&writer, "_material");
    WriteLine(&writer, "d 1.00000");
    WriteLine(&writer, "illum 2");
    WriteLine(&writer, "Kd 1.0 1.0 1.0");
    WriteLine(&writer, "Ka 1.0 1.0 1.0");
    WriteLine(&writer, "Ks 0.5 0.5 0.9");
    WriteLine(&writer, "Ke 0.0 0.0 0.0");
    TextWrite(&writer, "map_Kd ");
    TextWrite(&writer, stem);
    WriteLine(&writer, ".jpg");
    return TextWriterFinish(&writer);
}

OSErr WriteStlFile(WorkState* workState, const char* path)
{
    TextWriter writer;
    ExportSolid e{};
    const OSErr opened = OpenSolidFile(workState, path, &writer, &e);
    if (opened != kNoErr)
        return opened;
    const std::vector<Vec3>& positions = e.mesh.positions;
    Vec3 low = positions[0];
    for (const Vec3& p : positions)
        low = Vec3{std::fmin(low.x, p.x), std::fmin(low.y, p.y), std::fmin(low.z, p.z)};
    const uint32_t count = uint32_t(e.mesh.triangles.size());
    uint8_t header[kStlHeaderBytes + 4] = {};
    for (int32_t i = 0; i < 4; ++i)
        header[kStlHeaderBytes + i] = uint8_t(count >> (8 * i));
    TextWriteBytes(&writer, header, int32_t(sizeof header));
    for (const ExportTriangle& t : e.mesh.triangles) {
        Vec3 p[3];
        for (int32_t i = 0; i < 3; ++i)
            p[i] = Vec3Sub(positions[size_t(t.corners[i].vertex)], low);
        const Vec3 n = WrittenNormal(e, p);
        uint8_t record[kStlTriangleBytes] = {};
        const double values[12] = {n.x, n.y, n.z, p[0].x, p[0].y, p[0].z, p[1].x, p[1].y, p[1].z, p[2].x, p[2].y,
                                   p[2].z};
        for (int32_t i = 0; i < 12; ++i)
            PutFloat32LE(record + 4 * i, values[i]);
        TextWriteBytes(&writer, record, kStlTriangleBytes);
    }
    return TextWriterFinish(&writer);
}

int16_t ExportObjBundle(WorkState* workState, const char* path, uint8_t* cancel)
{
    PathRecord chosen{};
    if (!path || StrLenBounded(path) + 1 > kPathChars)
        return kExportOpenFailed;
    PathRecordFromBuffer(&chosen, path, StrLenBounded(path));
    PathRecord jpg{};
    PathRecord mtl{};
    PathRecord stl{};
    DeriveSiblingPathWithExtension(".jpg", &jpg, &chosen, 1);
    DeriveSiblingPathWithExtension(".mtl", &mtl, &chosen, 1);
    DeriveSiblingPathWithExtension(".stl", &stl, &chosen, 1);
    // A name that does not fit beside the chosen one writes nothing at all.
    if (jpg.path[0] == 0 || mtl.path[0] == 0 || stl.path[0] == 0) {
        ExportReportFailed(path, kExportOpenFailed, PlatformFailureCode(kPlatformNameTooLong));
        return kExportOpenFailed;
    }

    const float tabs = gSettings->tabs;
    const int32_t output = gSettings->outputProjection;
    gSettings->tabs = 0.0f;
    gSettings->outputProjection = GetTwinOutputCode(output);
    gSettings->exportKind = kExportTextureMap;
    // An output without a solid has no geometry to write: nothing is, not even its picture.
    ExportSolid probe{};
    if (!PrepareExportSolid(workState, &probe)) {
        gSettings->tabs = tabs;
        gSettings->outputProjection = output;
        return kExportNoSolid;
    }

    const int16_t texture = ExportJpegJob(workState, &jpg, cancel);
    // A cancelled texture starts none of the other files.
    if (texture == kExportCancelled) {
        gSettings->tabs = tabs;
        gSettings->outputProjection = output;
        return kExportCancelled;
    }
    const OSErr obj = WriteObjFile(workState, chosen.path);
    const OSErr stlResult = WriteStlFile(workState, stl.path);
    const OSErr mtlResult = WriteMtlFile(mtl.path);

    gSettings->tabs = tabs;
    gSettings->outputProjection = output;
    for (const int16_t result : {texture, int16_t(obj), int16_t(stlResult), int16_t(mtlResult)})
        if (result != kNoErr)
            return result;
    return cancel && *cancel ? kExportCancelled : kExportDone;
}
