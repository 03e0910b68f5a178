// The island hull and its least width against a brute-force sweep and an independent hull,
// and the island arrangement: the row with its gaps, the centring, the stacked rows of some
// kinds, the turns, and the strip solids glued along their recorded edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <vector>

#include "SolidTestSupport.h"
#include "projection/ProjectionCodes.h"
#include "solids/IslandArrangement.h"
#include "solids/IslandHull.h"
#include "solids/NetBuild.h"
#include "solids/NetTable.h"

namespace {

constexpr double kPi = 3.141592653589793;

struct Point {
    double x;
    double y;
};

int32_t PutPoint(SolidRecord* record, Point p, int32_t island)
{
    return FindOrAddNetTablePoint(record, NetTableSlot{p.x, p.y, -1, island, -1, 0, 0});
}

std::vector<Point> IslandPoints(const SolidRecord* record, int32_t island)
{
    std::vector<Point> points;
    for (int32_t i = 0; i < kMaxPoints; ++i) {
        if (record->netPointUsed[i] && record->netTableIsland[i] == island)
            points.push_back({record->netTable[2 * i], record->netTable[2 * i + 1]});
    }
    return points;
}

// Width of the points across the direction at angle t.
double WidthAcross(const std::vector<Point>& points, double t)
{
    double low = 1e300;
    double high = -1e300;
    for (const Point& p : points) {
        const double d = p.x * std::cos(t) + p.y * std::sin(t);
        low = std::min(low, d);
        high = std::max(high, d);
    }
    return high - low;
}

// The least width lies across the direction of some hull edge, and so of some pair of the
// points: try them all.
double BruteForceMinWidth(const std::vector<Point>& points)
{
    double best = 1e300;
    for (size_t i = 0; i < points.size(); ++i) {
        for (size_t j = i + 1; j < points.size(); ++j) {
            const double along = std::atan2(points[j].y - points[i].y, points[j].x - points[i].x);
            best = std::min(best, WidthAcross(points, along + kPi / 2));
        }
    }
    return best;
}

double Cross(Point o, Point a, Point b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Andrew's monotone chain, without collinear points.
std::set<std::pair<double, double>> ReferenceHull(std::vector<Point> p)
{
    std::sort(p.begin(), p.end(), [](Point a, Point b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    std::vector<Point> hull(2 * p.size());
    size_t k = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && Cross(hull[k - 2], hull[k - 1], p[i]) <= 0)
            --k;
        hull[k++] = p[i];
    }
    for (size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && Cross(hull[k - 2], hull[k - 1], p[i - 1]) <= 0)
            --k;
        hull[k++] = p[i - 1];
    }
    std::set<std::pair<double, double>> set;
    for (size_t i = 0; i + 1 < k; ++i)
        set.insert({hull[i].x, hull[i].y});
    return set;
}

std::set<std::pair<double, double>> HullOf(const SolidRecord* record, int32_t island)
{
    RingNode head;
    RingInitHead(&head);
    GatherIslandPoints(record, island, &head);
    BuildConvexHull2D(&head);
    RemoveCollinearHullVertices(&head);
    std::set<std::pair<double, double>> set;
    for (RingNode* node = RingFirst(&head); node != &head; node = node->next)
        set.insert({node->point.x, node->point.y});
    RingFreeAll(&head);
    return set;
}

std::vector<Point> Turned(const std::vector<Point>& points, double angle)
{
    std::vector<Point> turned;
    for (const Point& p : points)
        turned.push_back({p.x * std::cos(angle) - p.y * std::sin(angle),
                          p.x * std::sin(angle) + p.y * std::cos(angle)});
    return turned;
}

double Extent(const std::vector<Point>& points, bool alongX)
{
    double low = 1e300;
    double high = -1e300;
    for (const Point& p : points) {
        low = std::min(low, alongX ? p.x : p.y);
        high = std::max(high, alongX ? p.x : p.y);
    }
    return high - low;
}

TEST(IslandHull, HullAndLeastWidthMatchAnIndependentHullAndABruteForceSearch)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> coordinate(-3.0, 3.0);
    for (int32_t trial = 0; trial < 40; ++trial) {
        SCOPED_TRACE(trial);
        SolidPtr record = MakeSolid();
        std::vector<Point> points;
        const int32_t n = 4 + trial % 30;
        const double stretch = 0.2 + 0.1 * (trial % 9);
        for (int32_t i = 0; i < n; ++i) {
            const Point p{coordinate(random), stretch * coordinate(random)};
            points.push_back(p);
            PutPoint(record.get(), p, 1);
        }
        EXPECT_EQ(HullOf(record.get(), 1), ReferenceHull(points));
        HullWidthResult width;
        ASSERT_TRUE(FindIslandMinWidthAngle(record.get(), 1, &width));
        const double brute = BruteForceMinWidth(points);
        EXPECT_NEAR(width.minWidth, brute, 1e-12);
        // Turned by the caliper angle the flush edge lies along x: the least width is the
        // island's height; a quarter turn more makes it its width.
        EXPECT_NEAR(Extent(Turned(points, -width.angle), false), width.minWidth, 1e-9);
        EXPECT_NEAR(Extent(Turned(points, kPi / 2 - width.angle), true), width.minWidth, 1e-9);
    }
}

TEST(IslandHull, TheEdgeCasesOfTheHull)
{
    // A rectangle 3 by 1: the least width is its short side, along an axis.
    SolidPtr rectangle = MakeSolid();
    for (const Point p : {Point{0, 0}, Point{3, 0}, Point{3, 1}, Point{0, 1}, Point{1.5, 0.5}})
        PutPoint(rectangle.get(), p, 1);
    HullWidthResult width;
    FindIslandMinWidthAngle(rectangle.get(), 1, &width);
    EXPECT_NEAR(width.minWidth, 1.0, 1e-12);
    EXPECT_NEAR(std::fmod(width.angle, kPi / 2.0), 0.0, 1e-12);
    EXPECT_EQ(HullOf(rectangle.get(), 1).size(), 4u);

    // A point laid twice (on two faces of the island) gives one hull vertex; points along an
    // edge leave only its ends; other islands are not gathered.
    SolidPtr repeated = MakeSolid();
    const Point square[] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 3}, {0, 3}, {0, 3}};
    for (const Point p : square) {
        const int32_t slot = repeated->netTableCursor + (repeated->netPointUsed[repeated->netTableCursor] ? 1 : 0);
        SetNetTableSlot(slot, NetTableSlot{p.x, p.y, -1, 1, -1, 0, 0}, repeated.get());
        repeated->netTableCursor = int16_t(slot + 1);
    }
    PutPoint(repeated.get(), Point{9, 9}, 2);
    const auto hull = HullOf(repeated.get(), 1);
    EXPECT_EQ(hull, (std::set<std::pair<double, double>>{{0, 0}, {3, 0}, {3, 3}, {0, 3}}));
}

TEST(IslandHull, ModeFourTakesTheSmallerAngleAmongNearlyFarthestVertices)
{
    // Corners of a square about (10, 10), one of them pushed out by a little.
    const auto measure = [](double push) {
        SolidPtr record = MakeSolid();
        record->islandOrientationMode = 4;
        const Point corners[] = {{11, 9}, {11, 11}, {9, 11}, {9 - push, 9 - push}};
        for (const Point p : corners)
            PutPoint(record.get(), p, 1);
        return MeasureIslandHullAngle(record.get(), 1);
    };
    const auto expected = [](Point chosen, Point centre) {
        return -HullAngle(Complex{chosen.x - centre.x, chosen.y - centre.y});
    };
    // The corners' own angles: (11, 9) the smallest, then (11, 11) and (9, 9), then (9, 11).
    // Pushed out by 0.3 %, (9, 9) is still within half a percent of the others, and the corner
    // of the smallest angle wins: (11, 9). Pushed 1.5 % out, (9, 9) is the farthest and wins.
    // The centroid moves with the push.
    EXPECT_NEAR(measure(0.004), expected({11, 9}, {10 - 0.001, 10 - 0.001}), 1e-12);
    EXPECT_NEAR(measure(0.02), expected({9 - 0.02, 9 - 0.02}, {10 - 0.005, 10 - 0.005}), 1e-12);
}

// A record whose islands are rectangles: island k is w x h with its corner at (x, y).
struct Box {
    int32_t island;
    double x, y, w, h;
};

SolidPtr BoxIslands(std::initializer_list<Box> boxes, int32_t kind)
{
    SolidPtr record = MakeSolid();
    record->kind = kind;
    for (const Box& b : boxes) {
        for (const Point p : {Point{b.x, b.y}, Point{b.x + b.w, b.y}, Point{b.x + b.w, b.y + b.h},
                              Point{b.x, b.y + b.h}})
            PutPoint(record.get(), p, b.island);
    }
    return record;
}

void ExpectBounds(const SolidRecord* record, int32_t island, double minX, double maxX,
                  double minY, double maxY)
{
    float x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    GetIslandBounds(record, &x0, &x1, &y0, &y1, island);
    EXPECT_NEAR(x0, minX, 1e-6) << "island " << island;
    EXPECT_NEAR(x1, maxX, 1e-6) << "island " << island;
    EXPECT_NEAR(y0, minY, 1e-6) << "island " << island;
    EXPECT_NEAR(y1, maxY, 1e-6) << "island " << island;
}

TEST(IslandArrangement, IslandsStandInARowCentredOnItsMiddleHeight)
{
    // Widths 1 and 2: the second starts at 1 + 0.03 x 2.
    SolidPtr two = BoxIslands({{1, 5, 5, 1, 1}, {2, -7, 3, 2, 0.5}}, kSolidGeodesic4I2);
    ArrangeNetIslands(two.get());
    ExpectBounds(two.get(), 1, 0, 1, 0, 1);
    ExpectBounds(two.get(), 2, 1.06, 3.06, 0.25, 0.75);

    // A single island is only moved to the origin.
    SolidPtr one = BoxIslands({{1, -4, 2, 3, 2}}, kSolidGeodesic4I2);
    ArrangeNetIslands(one.get());
    ExpectBounds(one.get(), 1, 0, 3, 0, 2);

    // Three islands: each gap is 3 % of the wider neighbour.
    SolidPtr three = BoxIslands({{1, 0, 0, 2, 1}, {2, 0, 0, 1, 3}, {3, 0, 0, 1, 1}}, kSolidGeodesic4I2);
    ArrangeNetIslands(three.get());
    ExpectBounds(three.get(), 1, 0, 2, 1, 2);
    ExpectBounds(three.get(), 2, 2.06, 3.06, 0, 3);
    ExpectBounds(three.get(), 3, 3.09, 4.09, 1, 2);
}

TEST(IslandArrangement, KindsThatStackTheirRows)
{
    // Kind 177: islands 7 and above on top of island 1, left-aligned, 3 % of its height apart.
    std::vector<Box> boxes;
    for (int32_t k = 1; k <= 8; ++k)
        boxes.push_back({k, 10.0 * k, 0, 1, k == 1 ? 2.0 : 1.0});
    SolidPtr record = MakeSolid();
    record->kind = kSolidYangDodecahedron;
    for (const Box& b : boxes) {
        for (const Point p : {Point{b.x, b.y}, Point{b.x + b.w, b.y}, Point{b.x + b.w, b.y + b.h},
                              Point{b.x, b.y + b.h}})
            PutPoint(record.get(), p, b.island);
    }
    ArrangeNetIslands(record.get());
    ExpectBounds(record.get(), 1, 0, 1, 0, 2);
    ExpectBounds(record.get(), 7, 0, 1, 2.06, 3.06);
    // Island 8 moves with island 7 and keeps its place beside it.
    ExpectBounds(record.get(), 8, 1.03, 2.03, 2.06, 3.06);

    // Kind 75: islands 6 and above on top of islands 1 to 5 together.
    SolidPtr hexa = BoxIslands({{1, 0, 0, 1, 1}, {2, 0, 0, 1, 3}, {3, 0, 0, 1, 1}, {4, 0, 0, 1, 1},
                                {5, 0, 0, 1, 1}, {6, 0, 0, 1, 1}, {7, 0, 0, 1, 1}},
                               kSolidRhombicHexecontahedronA);
    // The rhombic hexecontahedron turns its islands first; squares turned stay squares.
    ArrangeNetIslands(hexa.get());
    float ax0 = 0, ax1 = 0, ay0 = 0, ay1 = 0;
    GetIslandBounds(hexa.get(), &ax0, &ax1, &ay0, &ay1, 6);
    EXPECT_NEAR(ax0, 0.0, 1e-6);
    EXPECT_NEAR(ay0, 3.0 + 0.09, 1e-5);
}

TEST(IslandArrangement, OnlyTheListedKindsTurnTheirIslands)
{
    // A long thin island at 30 degrees: the sphericons stand it up narrow side across, other
    // kinds leave it as it lies, whatever the mode; and a net whose last island is 19 keeps all
    // its islands as they lie.
    const auto lay = [](int32_t kind, int32_t islands) {
        SolidPtr record = MakeSolid();
        record->kind = kind;
        for (int32_t k = 1; k <= islands; ++k) {
            const std::vector<Point> corners = Turned({{0, 0}, {4, 0}, {4, 1}, {0, 1}}, kPi / 6);
            for (const Point p : corners)
                PutPoint(record.get(), Point{p.x + 10 * k, p.y}, k);
        }
        ArrangeNetIslands(record.get());
        return record;
    };
    SolidPtr still = lay(kSolidGeodesic4I2, 1);
    EXPECT_NEAR(Extent(IslandPoints(still.get(), 1), true), 4 * std::cos(kPi / 6) + std::sin(kPi / 6), 1e-9);
    const double asLaid = 4 * std::cos(kPi / 6) + std::sin(kPi / 6);
    struct Case {
        int32_t islands;
        double extent;  // across each island after the arrangement
    } cases[] = {{18, 1.0}, {19, asLaid}, {20, 1.0}};
    for (const Case& c : cases) {
        SolidPtr laid = lay(kSolidSphericon3_0, c.islands);
        for (const int32_t island : {1, c.islands})
            EXPECT_NEAR(Extent(IslandPoints(laid.get(), island), true), c.extent, 1e-9)
                << c.islands << " islands, island " << island;
    }
}

TEST(IslandArrangement, AlignIslandToSegmentMovesTurnsAndScales)
{
    SolidPtr record = MakeSolid();
    const int32_t a1 = PutPoint(record.get(), {1, 1}, 1);
    const int32_t a2 = PutPoint(record.get(), {1, 5}, 1);
    const int32_t b1 = PutPoint(record.get(), {10, 0}, 2);
    const int32_t b2 = PutPoint(record.get(), {12, 0}, 2);
    const int32_t b3 = PutPoint(record.get(), {10, 1}, 2);
    AlignIslandToSegment(record.get(), a1, a2, b1, b2, 2);
    const auto at = [&](int32_t slot) {
        return Point{record->netTable[2 * slot], record->netTable[2 * slot + 1]};
    };
    EXPECT_NEAR(at(b1).x, 1, 1e-6);
    EXPECT_NEAR(at(b1).y, 1, 1e-6);
    EXPECT_NEAR(at(b2).x, 1, 1e-6);
    EXPECT_NEAR(at(b2).y, 5, 1e-6);
    // Twice as large, turned a quarter: what was one up from b1 is two to its left.
    EXPECT_NEAR(at(b3).x, -1, 1e-6);
    EXPECT_NEAR(at(b3).y, 1, 1e-6);
    // Island 1 stays; a missing slot moves nothing.
    EXPECT_NEAR(at(a2).y, 5, 0.0);
    AlignIslandToSegment(record.get(), -1, a2, b1, b2, 2);
    EXPECT_NEAR(at(b3).x, -1, 1e-6);
}

// The strip solids: each strip island hangs on the one before along the meridian edge of the
// vertex pairs, so the glued net points meet.
TEST(IslandArrangement, StripIslandsAreGluedAlongTheirRecordedEdges)
{
    for (const int32_t code : {kOutputTattoo1, kOutputTattoo2}) {
        SCOPED_TRACE(code);
        SolidPtr record = MakeSolid(false);
        BuildNetCached(code, record.get(), 1.0f, 0.0f, 0, 0.0f, kLayoutTabbed, 0, nullptr, 1);
        const auto point = [&](int32_t v, int32_t island) {
            const int32_t slot = FindNetPointOfVertex(record.get(), GetVertexPairEntry(record.get(), v), island);
            EXPECT_GE(slot, 0);
            return Point{record->netTable[2 * slot], record->netTable[2 * slot + 1]};
        };
        const auto mid = [](Point a, Point b) { return Point{(a.x + b.x) / 2, (a.y + b.y) / 2}; };
        const auto expectMeet = [](Point a, Point b) {
            EXPECT_NEAR(a.x, b.x, 1e-5);
            EXPECT_NEAR(a.y, b.y, 1e-5);
        };
        // The first strip's edge: its start on the cap's pole, its middle on the cap's far end.
        expectMeet(point(2, 2), point(0, 1));
        expectMeet(mid(point(2, 2), point(3, 2)), point(1, 1));
        // The next strip's edge runs from the middle of the last one's to its end.
        expectMeet(point(4, 3), mid(point(2, 2), point(3, 2)));
        expectMeet(mid(point(4, 3), point(5, 3)), point(3, 2));
    }
}

// The conformal square boxes take their anchors from the recorded vertex pairs: entries 0 to 2
// in island 1, 3 to 5 in island 2 (here vertices of two islands of a strip net). A solid that recorded
// none (its list ends at once, whatever lies after the end) gets no anchors, not stale ones.
TEST(IslandArrangement, SquareboxAnchorsAreTheNetPointsOfTheRecordedVertices)
{
    for (const int32_t kind : {kSolidSquareboxB, kSolidSquareboxBTwin, kSolidSquircleboxB,
                               kSolidSquircleboxBTwin}) {
        SCOPED_TRACE(kind);
        SolidPtr record = MakeSolid(false);
        BuildNetCached(kOutputTattoo2, record.get(), 1.0f, 0.0f, 0, 0.0f, kLayoutTabbed, 0, nullptr, 1);
        // Three vertices of a face of island 1, three of a face of island 2.
        int32_t entries = 0;
        for (const int32_t island : {1, 2}) {
            for (int32_t f = 0; f < record->netFaceCount; ++f) {
                const SolidFace& face = record->faces[f];
                if (face.region != island)
                    continue;
                for (int32_t k = 0; k < 3; ++k)
                    record->vertexPairs[entries++] = FindVertexOfNetPoint(record.get(), face.netCorners[k]);
                break;
            }
        }
        ASSERT_EQ(entries, 6);
        record->vertexPairs[6] = -1;
        record->kind = kind;
        ArrangeNetIslands(record.get());
        for (int32_t v = 0; v < 6; ++v) {
            const int32_t slot = record->anchorIds[v];
            ASSERT_GE(slot, 0) << v;
            EXPECT_EQ(FindVertexOfNetPoint(record.get(), slot), record->vertexPairs[v]) << v;
            EXPECT_EQ(record->netTableIsland[slot], v < 3 ? 1 : 2) << v;
        }
        record->vertexPairs[0] = -1;
        ArrangeNetIslands(record.get());
        for (int32_t v = 0; v < 6; ++v)
            EXPECT_EQ(record->anchorIds[v], -1) << v;
    }
}

}  // namespace
