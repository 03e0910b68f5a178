// Mending the triangles of an exported solid into one closed surface wound outwards.
//
// The solids that need it are drawn along curves on the sphere: a cap and a peel strip, or two
// strips, meet along one curve that each samples at its own points, so the two sides of the seam
// share only some vertices and the surface shows a slit there, its two lips traced once each
// way round. Each such slit is closed by letting every vertex of one lip split the edge of the
// other lip it lies along, which adds no surface and keeps every vertex where the solid put it.
#include "export/ExportMesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <unordered_map>

namespace {

// The directed edge a -> b as one key.
uint64_t EdgeKey(int32_t a, int32_t b)
{
    return (uint64_t(uint32_t(a)) << 32) | uint32_t(b);
}

Vec3 RoundedPosition(const ExportMesh& mesh, int32_t id)
{
    return ExportReadPosition(mesh.positions[size_t(id)]);
}

Vec3 Position(const ExportMesh& mesh, int32_t id)
{
    return mesh.positions[size_t(id)];
}

Vec3 Direction(const ExportMesh& mesh, int32_t from, int32_t to)
{
    return Vec3Normalized(Vec3Sub(Position(mesh, to), Position(mesh, from)));
}

// Six times the signed volume of the tetrahedron of the origin and the triangle.
double TripleProduct(const ExportMesh& mesh, const ExportTriangle& t)
{
    return Vec3Dot(Position(mesh, t.corners[0].vertex),
                   Vec3Cross(Position(mesh, t.corners[1].vertex), Position(mesh, t.corners[2].vertex)));
}

void ReverseTriangle(ExportTriangle* t)
{
    std::swap(t->corners[0], t->corners[2]);
}

bool RepeatsAVertex(const ExportTriangle& t)
{
    const int32_t a = t.corners[0].vertex;
    const int32_t b = t.corners[1].vertex;
    const int32_t c = t.corners[2].vertex;
    return a == b || b == c || c == a;
}

// Vertices that are written at one single-precision position are one vertex to every reader:
// each takes the lowest id at its position.
void WeldVertices(ExportMesh* mesh)
{
    std::map<std::array<double, 3>, int32_t> first;
    std::vector<int32_t> canonical(mesh->positions.size());
    for (size_t id = 0; id < mesh->positions.size(); ++id) {
        const Vec3 p = RoundedPosition(*mesh, int32_t(id));
        canonical[id] = first.emplace(std::array<double, 3>{p.x, p.y, p.z}, int32_t(id)).first->second;
    }
    for (ExportTriangle& t : mesh->triangles)
        for (ExportCorner& c : t.corners)
            c.vertex = canonical[size_t(c.vertex)];
}

// A triangle whose written corners repeat one or lie on one line.
bool HasNoArea(const ExportMesh& mesh, const ExportTriangle& t)
{
    if (RepeatsAVertex(t))
        return true;
    const Vec3 p = RoundedPosition(mesh, t.corners[0].vertex);
    const Vec3 n = Vec3Cross(Vec3Sub(RoundedPosition(mesh, t.corners[1].vertex), p),
                             Vec3Sub(RoundedPosition(mesh, t.corners[2].vertex), p));
    return n.x == 0.0 && n.y == 0.0 && n.z == 0.0;
}

void DropTriangles(ExportMesh* mesh, bool (*drop)(const ExportMesh&, const ExportTriangle&))
{
    std::vector<ExportTriangle>& triangles = mesh->triangles;
    triangles.erase(std::remove_if(triangles.begin(), triangles.end(),
                                   [&](const ExportTriangle& t) { return drop(*mesh, t); }),
                    triangles.end());
}

// Each directed edge and the corner that starts it (triangle * 3 + k). False when an edge is
// met twice in one direction, which no closed surface wound one way can hold.
bool IndexDirectedEdges(const ExportMesh& mesh, std::unordered_map<uint64_t, int32_t>* edges)
{
    edges->clear();
    for (size_t t = 0; t < mesh.triangles.size(); ++t)
        for (int32_t k = 0; k < 3; ++k) {
            const ExportTriangle& tri = mesh.triangles[t];
            const uint64_t key = EdgeKey(tri.corners[k].vertex, tri.corners[(k + 1) % 3].vertex);
            if (!edges->emplace(key, int32_t(t) * 3 + k).second)
                return false;
        }
    return true;
}

// Winds every triangle as its neighbours across shared edges, then each connected piece
// outwards by the sign of its volume. False when an edge joins more than two triangles or a
// piece cannot be wound one way (a one-sided surface).
bool OrientPieces(ExportMesh* mesh)
{
    std::vector<ExportTriangle>& triangles = mesh->triangles;
    const int32_t count = int32_t(triangles.size());
    struct EdgeUsers {
        int32_t triangle[2];
        int32_t users;
    };
    std::unordered_map<uint64_t, EdgeUsers> users;
    for (int32_t t = 0; t < count; ++t)
        for (int32_t k = 0; k < 3; ++k) {
            const int32_t a = triangles[size_t(t)].corners[k].vertex;
            const int32_t b = triangles[size_t(t)].corners[(k + 1) % 3].vertex;
            EdgeUsers& entry = users.emplace(EdgeKey(std::min(a, b), std::max(a, b)), EdgeUsers{{-1, -1}, 0})
                                   .first->second;
            if (entry.users == 2)
                return false;
            entry.triangle[entry.users++] = t;
        }
    // Whether triangle t is to be turned round, and the piece it belongs to; -1 not yet met.
    std::vector<int8_t> turn(size_t(count), -1);
    std::vector<int32_t> piece(size_t(count), -1);
    std::vector<double> pieceVolume;
    std::vector<int32_t> stack;
    for (int32_t seed = 0; seed < count; ++seed) {
        if (turn[size_t(seed)] >= 0)
            continue;
        const int32_t id = int32_t(pieceVolume.size());
        pieceVolume.push_back(0.0);
        turn[size_t(seed)] = 0;
        piece[size_t(seed)] = id;
        stack.push_back(seed);
        while (!stack.empty()) {
            const int32_t t = stack.back();
            stack.pop_back();
            const ExportTriangle& tri = triangles[size_t(t)];
            for (int32_t k = 0; k < 3; ++k) {
                const int32_t a = tri.corners[k].vertex;
                const int32_t b = tri.corners[(k + 1) % 3].vertex;
                const EdgeUsers& entry = users[EdgeKey(std::min(a, b), std::max(a, b))];
                const int32_t u = entry.triangle[0] == t ? entry.triangle[1] : entry.triangle[0];
                if (u < 0)
                    continue;
                // u as given runs a -> b too when it holds that directed edge; then exactly one
                // of the two is to be turned.
                bool same = false;
                for (int32_t j = 0; j < 3; ++j)
                    same = same || (triangles[size_t(u)].corners[j].vertex == a &&
                                    triangles[size_t(u)].corners[(j + 1) % 3].vertex == b);
                const int8_t wanted = int8_t(same ? 1 - turn[size_t(t)] : turn[size_t(t)]);
                if (turn[size_t(u)] < 0) {
                    turn[size_t(u)] = wanted;
                    piece[size_t(u)] = id;
                    stack.push_back(u);
                } else if (turn[size_t(u)] != wanted) {
                    return false;
                }
            }
        }
    }
    for (int32_t t = 0; t < count; ++t) {
        if (turn[size_t(t)])
            ReverseTriangle(&triangles[size_t(t)]);
        const ExportTriangle& tri = triangles[size_t(t)];
        pieceVolume[size_t(piece[size_t(t)])] += TripleProduct(*mesh, tri);
    }
    for (int32_t t = 0; t < count; ++t)
        if (pieceVolume[size_t(piece[size_t(t)])] < 0.0)
            ReverseTriangle(&triangles[size_t(t)]);
    return true;
}

// The boundary of the surface: the directed edges whose reverse no triangle holds, walked into
// closed loops. Where a loop meets a vertex it passes more than once, it leaves by the edge that
// turns back most sharply, so that a slit pinched shut at a shared vertex ends there.
bool WalkBoundaryLoops(const ExportMesh& mesh, const std::unordered_map<uint64_t, int32_t>& edges,
                       std::vector<std::vector<int32_t>>* loops)
{
    std::vector<std::pair<int32_t, int32_t>> boundary;
    for (const auto& [key, corner] : edges) {
        const ExportTriangle& t = mesh.triangles[size_t(corner / 3)];
        const int32_t a = t.corners[corner % 3].vertex;
        const int32_t b = t.corners[(corner % 3 + 1) % 3].vertex;
        if (edges.find(EdgeKey(b, a)) == edges.end())
            boundary.emplace_back(a, b);
    }
    std::sort(boundary.begin(), boundary.end());
    std::vector<uint8_t> used(boundary.size(), 0);
    for (size_t start = 0; start < boundary.size(); ++start) {
        if (used[start])
            continue;
        std::vector<int32_t> loop;
        size_t current = start;
        while (true) {
            used[current] = 1;
            const auto [a, b] = boundary[current];
            loop.push_back(a);
            const Vec3 in = Direction(mesh, a, b);
            const auto first = std::lower_bound(boundary.begin(), boundary.end(), std::make_pair(b, std::numeric_limits<int32_t>::min()));
            size_t best = boundary.size();
            double sharpest = 2.0;
            for (auto it = first; it != boundary.end() && it->first == b; ++it) {
                const size_t e = size_t(it - boundary.begin());
                if (used[e] && e != start)
                    continue;
                const double turn = Vec3Dot(in, Direction(mesh, b, it->second));
                if (turn < sharpest) {
                    sharpest = turn;
                    best = e;
                }
            }
            if (best == boundary.size())
                return false;
            if (best == start)
                break;
            current = best;
        }
        // A loop that still passes a vertex twice is two loops that touch there.
        std::vector<int32_t> path;
        std::unordered_map<int32_t, size_t> at;
        for (const int32_t v : loop) {
            const auto seen = at.find(v);
            if (seen != at.end()) {
                const size_t from = seen->second;
                loops->emplace_back(path.begin() + std::ptrdiff_t(from), path.end());
                for (size_t i = from; i < path.size(); ++i)
                    at.erase(path[i]);
                path.resize(from);
            }
            at[v] = path.size();
            path.push_back(v);
        }
        loops->push_back(path);
    }
    return true;
}

// The vertices each boundary edge (by its starting corner) is to be split at, in order along it.
using SplitPlan = std::unordered_map<int32_t, std::vector<int32_t>>;

// A slit is a loop of two lips that run along one curve from one end of the slit to the other
// and back: the two ends are where the loop turns back. The vertices of both lips are merged
// into one order along the curve, and each lip edge is split at the other lip's vertices that
// fall within it. False when the loop does not have that shape.
bool PlanSlit(const ExportMesh& mesh, const std::unordered_map<uint64_t, int32_t>& edges,
              const std::vector<int32_t>& loop, SplitPlan* plan)
{
    const int32_t m = int32_t(loop.size());
    if (m < 3)
        return false;
    auto at = [&](int32_t i) { return loop[size_t(((i % m) + m) % m)]; };
    std::vector<double> turn(static_cast<size_t>(m));
    for (int32_t i = 0; i < m; ++i)
        turn[size_t(i)] = Vec3Dot(Direction(mesh, at(i - 1), at(i)), Direction(mesh, at(i), at(i + 1)));
    std::vector<int32_t> order(static_cast<size_t>(m));
    for (int32_t i = 0; i < m; ++i)
        order[size_t(i)] = i;
    std::partial_sort(order.begin(), order.begin() + 2, order.end(),
                      [&](int32_t x, int32_t y) { return turn[size_t(x)] < turn[size_t(y)]; });
    if (!(turn[size_t(order[0])] < 0.0 && turn[size_t(order[1])] < 0.0))
        return false;
    const int32_t end1 = std::min(order[0], order[1]);
    const int32_t end2 = std::max(order[0], order[1]);
    // Both lips from end 1 to end 2: the loop's own way, and against it.
    std::vector<int32_t> lips[2];
    for (int32_t i = end1; i <= end2; ++i)
        lips[0].push_back(at(i));
    for (int32_t i = end1; i >= end2 - m; --i)
        lips[1].push_back(at(i));
    // Merge: of the two next vertices, the one further back along the slit comes first.
    struct Step {
        int32_t vertex;
        int32_t lip;  // 0, 1, or 2 for the two ends, which both lips hold
    };
    std::vector<Step> merged{{lips[0].front(), 2}};
    size_t next[2] = {1, 1};
    const size_t last[2] = {lips[0].size() - 1, lips[1].size() - 1};
    while (next[0] < last[0] || next[1] < last[1]) {
        int32_t lip;
        if (next[0] == last[0]) {
            lip = 1;
        } else if (next[1] == last[1]) {
            lip = 0;
        } else {
            const Vec3 along = Vec3Add(Vec3Sub(Position(mesh, lips[0][next[0]]), Position(mesh, lips[0][next[0] - 1])),
                                       Vec3Sub(Position(mesh, lips[1][next[1]]), Position(mesh, lips[1][next[1] - 1])));
            const Vec3 apart = Vec3Sub(Position(mesh, lips[1][next[1]]), Position(mesh, lips[0][next[0]]));
            lip = Vec3Dot(apart, along) < 0.0 ? 1 : 0;
        }
        merged.push_back(Step{lips[lip][next[lip]], lip});
        ++next[lip];
    }
    merged.push_back(Step{lips[0].back(), 2});
    // Lip 0 runs the loop's way, so its edges go from one of its vertices to the next; lip 1
    // runs against it, so its edges go from the later vertex back to the earlier one.
    for (int32_t lip = 0; lip < 2; ++lip) {
        size_t from = 0;
        std::vector<int32_t> between;
        for (size_t s = 1; s < merged.size(); ++s) {
            if (merged[s].lip == 1 - lip) {
                between.push_back(merged[s].vertex);
                continue;
            }
            if (!between.empty()) {
                int32_t a = merged[from].vertex;
                int32_t b = merged[s].vertex;
                if (lip == 1) {
                    std::swap(a, b);
                    std::reverse(between.begin(), between.end());
                }
                const auto edge = edges.find(EdgeKey(a, b));
                if (edge == edges.end())
                    return false;
                (*plan)[edge->second] = between;
                between.clear();
            }
            from = s;
        }
    }
    return true;
}

// The texture point of vertex c put on the edge from corner p to corner q of one triangle: the
// net point as far along the net edge as c lies along the solid's edge.
int32_t TexturePointAlong(ExportMesh* mesh, ExportCorner p, ExportCorner q, int32_t c)
{
    const Vec3 edge = Vec3Sub(Position(*mesh, q.vertex), Position(*mesh, p.vertex));
    const double lengthSquared = Vec3Dot(edge, edge);
    double f = lengthSquared > 0.0 ? Vec3Dot(Vec3Sub(Position(*mesh, c), Position(*mesh, p.vertex)), edge) / lengthSquared
                                   : 0.0;
    f = std::clamp(f, 0.0, 1.0);
    const ExportTexturePoint tp = mesh->texturePoints[size_t(p.texture)];
    const ExportTexturePoint tq = mesh->texturePoints[size_t(q.texture)];
    mesh->texturePoints.push_back(ExportTexturePoint{tp.x + f * (tq.x - tp.x), tp.y + f * (tq.y - tp.y)});
    return int32_t(mesh->texturePoints.size()) - 1;
}

// Splits every planned edge: the triangle becomes a fan from its opposite corner. A triangle
// with more than one planned edge is split at one, and the piece that holds the next is split
// again.
void ApplySplits(ExportMesh* mesh, const SplitPlan& plan)
{
    struct Pending {
        ExportTriangle triangle;
        std::vector<int32_t> splits[3];
    };
    std::vector<Pending> stack;
    for (size_t t = 0; t < mesh->triangles.size(); ++t) {
        Pending p{mesh->triangles[t], {}};
        for (int32_t k = 0; k < 3; ++k) {
            const auto found = plan.find(int32_t(t) * 3 + k);
            if (found != plan.end())
                p.splits[k] = found->second;
        }
        stack.push_back(std::move(p));
    }
    std::vector<ExportTriangle> done;
    while (!stack.empty()) {
        Pending p = std::move(stack.back());
        stack.pop_back();
        int32_t k = 0;
        while (k < 3 && p.splits[k].empty())
            ++k;
        if (k == 3) {
            done.push_back(p.triangle);
            continue;
        }
        const ExportCorner a = p.triangle.corners[k];
        const ExportCorner b = p.triangle.corners[(k + 1) % 3];
        const ExportCorner x = p.triangle.corners[(k + 2) % 3];
        std::vector<ExportCorner> run{a};
        for (const int32_t c : p.splits[k])
            run.push_back(ExportCorner{c, TexturePointAlong(mesh, a, b, c)});
        run.push_back(b);
        const size_t pieces = run.size() - 1;
        for (size_t i = 0; i < pieces; ++i) {
            Pending child{ExportTriangle{{run[i], run[i + 1], x}}, {}};
            if (i + 1 == pieces)
                child.splits[1] = p.splits[(k + 1) % 3];
            if (i == 0)
                child.splits[2] = p.splits[(k + 2) % 3];
            stack.push_back(std::move(child));
        }
    }
    mesh->triangles = std::move(done);
}

// Closes every slit of the surface; true when there was none or each could be closed.
bool CloseSlits(ExportMesh* mesh)
{
    std::unordered_map<uint64_t, int32_t> edges;
    if (!IndexDirectedEdges(*mesh, &edges))
        return false;
    std::vector<std::vector<int32_t>> loops;
    if (!WalkBoundaryLoops(*mesh, edges, &loops))
        return false;
    SplitPlan plan;
    for (const std::vector<int32_t>& loop : loops)
        if (!PlanSlit(*mesh, edges, loop, &plan))
            return false;
    ApplySplits(mesh, plan);
    return true;
}

// Every directed edge met once and its reverse once.
bool IsClosed(const ExportMesh& mesh)
{
    std::unordered_map<uint64_t, int32_t> edges;
    if (mesh.triangles.empty() || !IndexDirectedEdges(mesh, &edges))
        return false;
    for (const ExportTriangle& t : mesh.triangles)
        for (int32_t k = 0; k < 3; ++k)
            if (edges.find(EdgeKey(t.corners[(k + 1) % 3].vertex, t.corners[k].vertex)) == edges.end())
                return false;
    return true;
}

}  // namespace

Vec3 ExportReadPosition(Vec3 p)
{
    // Adding 0 makes -0 into 0; it also keeps g++ 12 from taking the three conversions to single
    // precision and back, vectorised, for no operation at all.
    return Vec3{double(float(p.x) + 0.0f), double(float(p.y) + 0.0f), double(float(p.z) + 0.0f)};
}

double ExportMeshVolume(const ExportMesh& mesh)
{
    double volume = 0.0;
    for (const ExportTriangle& t : mesh.triangles)
        volume += TripleProduct(mesh, t);
    return volume;
}

bool MendExportMesh(ExportMesh* mesh)
{
    for (const Vec3& p : mesh->positions)
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            return false;
    WeldVertices(mesh);
    DropTriangles(mesh, HasNoArea);
    // The slits are found as loops traced once each way round, which needs every piece wound
    // one way first; once they are closed, pieces that met only along a slit are one piece.
    if (!OrientPieces(mesh) || !CloseSlits(mesh))
        return false;
    DropTriangles(mesh, [](const ExportMesh&, const ExportTriangle& t) { return RepeatsAVertex(t); });
    return OrientPieces(mesh) && IsClosed(*mesh);
}
