// The projection context built from settings records: colours scaled to 0..1, the shift lens,
// the FOV factors, render modes, the gap flags by host, the indicatrix points, and a record
// that came in full of old bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "host/HostAccess.h"
#include "host/SettingsRecord.h"
#include "host/WorkState.h"
#include "projection/FaceLookupState.h"
#include "projection/PixelCell.h"
#include "projection/ProjectionCodes.h"
#include "projection/ProjectionContext.h"
#include "projection/SphereCoords.h"
#include "render/ContextBuild.h"
#include "solids/NetFit.h"
#include "solids/NetMeasures.h"
#include "solids/SolidKinds.h"
#include "solids/SolidRecord.h"

namespace {

// Zeroes its own settings, work state and work buffer, installs them in the globals gFilterRecord,
// gSettings and gWorkState, and restores the saved globals in TearDown so other tests see the
// originals.
class ContextBuildTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Zeroing the records makes every setting a test leaves untouched start at 0.
        settings_ = std::make_unique<SettingsRecord>();
        std::memset(settings_.get(), 0, sizeof(SettingsRecord));
        workState_ = std::make_unique<WorkState>();
        std::memset(workState_.get(), 0, sizeof(WorkState));
        // calloc zeroes the work buffer; TearDown releases it with free to match.
        buffer_ = static_cast<WorkBuffer*>(std::calloc(1, sizeof(WorkBuffer)));
        workState_->workBuffer = buffer_;
        // Yields the 1000-wide, 500-high output the size and petal tests expect, an aspect of 0.5.
        workState_->filterRect = VRect{0, 0, 500, 1000};
        std::memset(&record_, 0, sizeof(record_));
        // A flat image with no selection does not allow transparent gaps unless the run mode does,
        // as the gap test checks.
        record_.filterCase = kFilterCaseFlatImageNoSelection;
        // The globals are saved before they are overwritten, for TearDown to restore.
        savedRecord_ = gFilterRecord;
        savedSettings_ = gSettings;
        savedWorkState_ = gWorkState;
        gFilterRecord = &record_;
        gSettings = settings_.get();
        gWorkState = workState_.get();
        // Defaults every test starts from: projections 1, a 90-degree field and a grid spacing of
        // 1.
        settings_->outputProjection = 1;
        settings_->inputProjection = 1;
        settings_->fov = 90.0f;
        settings_->gridSpacing = 1;
        context_ = std::make_unique<ProjectionContext>();
        std::memset(context_.get(), 0, sizeof(ProjectionContext));
        // The face-lookup state is built along with the context and checked after the FOV build.
        FaceLookupStateInit(&search_);
    }
    void TearDown() override
    {
        gFilterRecord = savedRecord_;
        gSettings = savedSettings_;
        gWorkState = savedWorkState_;
        std::free(buffer_);
    }
    // Each call rebuilds the same context and lookup state and returns the same object, so a
    // reference taken earlier sees the latest build.
    ProjectionContext& Build()
    {
        BuildProjectionContext(workState_.get(), context_.get(), &search_);
        return *context_;
    }

    std::unique_ptr<SettingsRecord> settings_;
    std::unique_ptr<WorkState> workState_;
    WorkBuffer* buffer_ = nullptr;
    FilterRecord record_;
    FilterRecord* savedRecord_ = nullptr;
    SettingsRecord* savedSettings_ = nullptr;
    WorkState* savedWorkState_ = nullptr;
    std::unique_ptr<ProjectionContext> context_;
    FaceLookupState search_;
};

TEST_F(ContextBuildTest, ColoursScaleToUnitRange)
{
    // 65535 becomes 1.0, 32768 becomes 32768/65535, about 0.50001, and 13107 becomes exactly 0.2
    // since 65535 = 5 x 13107; alpha is always 1.
    settings_->tabColor = RGBColor{65535, 0, 32768};
    settings_->backdropColor = RGBColor{0, 65535, 13107};
    ProjectionContext& c = Build();
    const float tab[4] = {1.0f, 0.0f, 32768.0f / 65535.0f, 1.0f};
    const float backdrop[4] = {0.0f, 1.0f, 0.2f, 1.0f};
    for (int i = 0; i < 4; i++) {
        EXPECT_NEAR(c.tabColour[i], tab[i], 1e-6f) << i;
        // The middle colour is expected to equal the tab colour exactly.
        EXPECT_EQ(c.midColour[i], c.tabColour[i]) << i;
        EXPECT_NEAR(c.backdropColour[i], backdrop[i], 1e-6f) << i;
    }
}

TEST_F(ContextBuildTest, ShiftLensTakesTheLatitudeAsAShift)
{
    struct Case {
        float latitude;
        double shift;
    } cases[] = {{30.0f, std::tan(M_PI / 6.0)}, {89.0f, std::tan(88.2 * M_PI / 180.0)},
                 {-89.0f, -std::tan(88.2 * M_PI / 180.0)}, {0.0f, 0.0}};
    // Output 60 turns the latitude into a lens shift tan(latitude), clamped at 88.2 degrees, so 89
    // gives about 31.8, and zeroes the context's latitude.
    for (const Case& k : cases) {
        settings_->outputProjection = 60;
        settings_->latitude = k.latitude;
        ProjectionContext& c = Build();
        // The relative bound plus 1e-6 leaves room when the expected shift is 0.
        EXPECT_NEAR(c.lensShift, k.shift, std::fabs(k.shift) * 1e-4 + 1e-6) << k.latitude;
        EXPECT_EQ(c.latitude, 0.0f);
    }
    // Output 14 keeps the latitude and no shift.
    settings_->outputProjection = 14;
    settings_->latitude = 30.0f;
    ProjectionContext& c = Build();
    EXPECT_EQ(c.lensShift, 0.0f);
    EXPECT_EQ(c.latitude, 30.0f);
}

TEST_F(ContextBuildTest, FovFactorsFollowTheFieldOfView)
{
    struct Case {
        float fov;
        double factor;
        double halfFactor;
    } cases[] = {{90.0f, 2.0 * std::tan(M_PI / 4.0), 2.0 * std::tan(M_PI / 8.0)},
                 {180.0f, 2.0 * std::tan(0.999 * M_PI / 2.0), 2.0},
                 {360.0f, 2.0 * std::tan(0.999 * M_PI / 2.0), 2.0 * std::tan(0.999 * M_PI / 2.0)},
                 {10.0f, 2.0 * std::tan(M_PI / 36.0), 2.0 * std::tan(M_PI / 72.0)}};
    // factor is 2 tan(fov/2) and halfFactor 2 tan(fov/4), each angle capped at 0.999 x 90 degrees;
    // 10 degrees gives about 0.175 and 0.0873, 360 gives about 1273 for both.
    for (const Case& k : cases) {
        settings_->fov = k.fov;
        ProjectionContext& c = Build();
        EXPECT_NEAR(c.fovFactor, k.factor, k.factor * 2e-3) << k.fov;
        EXPECT_NEAR(c.halfAngleFactor, k.halfFactor, k.halfFactor * 2e-3) << k.fov;
        EXPECT_TRUE(std::isfinite(c.fovFactor));
    }
    // The build also fills the face-lookup state: at a 72-degree field it expects a tile scale of
    // 4 and the output code 1 set in SetUp.
    settings_->fov = 72.0f;
    Build();
    EXPECT_NEAR(search_.tileScale, std::pow(2.0, 2.0), 1e-5);
    EXPECT_EQ(search_.outputCode, 1);
}

TEST_F(ContextBuildTest, RenderModesAndSizes)
{
    // Output 45 selects the brick-sphere renderer.
    settings_->outputProjection = 45;
    EXPECT_EQ(Build().renderMode, kRenderBrickSphere);
    // With facesMapOutput set, output 1045 renders as a textured mesh of one face.
    settings_->outputProjection = 1045;
    settings_->facesMapOutput = 7;
    ProjectionContext& c = Build();
    EXPECT_EQ(c.renderMode, kRenderMeshTexture);
    EXPECT_EQ(c.faces, 1);
    EXPECT_EQ(c.meshOutput, 1);
    // Sizes come from the filter rectangle: 1000 wide, 500 high, aspect 0.5, inverse width 0.001.
    EXPECT_EQ(c.outputWidth, 1000.0f);
    EXPECT_EQ(c.outputHeight, 500.0f);
    EXPECT_EQ(c.aspect, 0.5f);
    EXPECT_EQ(c.inverseWidth, 0.001f);
    // The table caches and lookup image are pointers into the work buffer and work state, not
    // copies.
    EXPECT_EQ(c.outputTableCache, buffer_->robinsonInverseTable);
    EXPECT_EQ(c.inputTableCache, buffer_->mollweideAngleTable);
    EXPECT_EQ(c.lookupGridImage, &workState_->imageSlots[1]);
}

TEST_F(ContextBuildTest, GapsNeedAHostThatEditsTransparency)
{
    // Transparent gaps need run mode 2 or a filter case with editable transparency; otherwise both
    // flags stay 0.
    settings_->transparentGaps = 1;
    settings_->runMode = 0;
    ProjectionContext& c = Build();
    EXPECT_EQ(c.gaps, 0);
    EXPECT_EQ(c.transparentGaps, 0);
    settings_->runMode = 2;
    Build();
    // c is the same object rebuilt, so it shows the second build's flags.
    EXPECT_EQ(c.gaps, 1);
    EXPECT_EQ(c.transparentGaps, 1);
    settings_->runMode = 0;
    record_.filterCase = kFilterCaseEditableTransparencyNoSelection;
    Build();
    EXPECT_EQ(c.transparentGaps, 1);
}

TEST_F(ContextBuildTest, IndicatrixPoints)
{
    settings_->indicatrix = 1;
    ProjectionContext& c = Build();
    ASSERT_EQ(c.indicatrixCount, kIndicatrixPointCount);
    Vec3f first;
    // The first point must match this equirect conversion exactly.
    EquirectToDirectionF(0.0f, 1.0f / 9.0f, &first);
    EXPECT_EQ(c.indicatrixPoints[0].y, first.y);
    // Entries 126 and 127 face +y and -y.
    EXPECT_NEAR(c.indicatrixPoints[126].y, 1.0f, 1e-6f);
    EXPECT_NEAR(c.indicatrixPoints[127].y, -1.0f, 1e-6f);
}

TEST_F(ContextBuildTest, PetalOutputsTakeTheirParametersAndWindow)
{
    // The filter rectangle is 1000 by 500: aspect 0.5. A petal output without a solid takes
    // its window from its petal row, in thousandths of the default square.
    settings_->outputProjection = kOutput3Clover;
    ProjectionContext& clover = Build();
    EXPECT_EQ(clover.petal.baseKind, kPetalBaseDisc);
    EXPECT_EQ(clover.petal.petalCount, 3);
    EXPECT_EQ(clover.meshOutput, 0);
    // Each bound is the petal row's value in thousandths minus 0.5, and the scale is 0.5/(0.838 -
    // 0.018), about 0.610.
    EXPECT_DOUBLE_EQ(clover.viewport.xmin, 0.057 - 0.5);
    EXPECT_DOUBLE_EQ(clover.viewport.ymin, 0.018 - 0.5);
    EXPECT_DOUBLE_EQ(clover.viewport.xmax, 0.942 - 0.5);
    EXPECT_DOUBLE_EQ(clover.viewport.ymax, 0.838 - 0.5);
    EXPECT_DOUBLE_EQ(clover.viewport.scale, 0.5 / (0.838 - 0.018));

    // Another output keeps no petals and the default square.
    settings_->outputProjection = kOutputPeirceQuincunx;
    ProjectionContext& quincunx = Build();
    EXPECT_EQ(quincunx.petal.baseKind, kPetalBaseNone);
    EXPECT_DOUBLE_EQ(quincunx.viewport.xmin, -1.0);

    // The petals drawn through a solid's net take the petal window over the net's.
    settings_->outputProjection = kOutputShurikenStar;
    ProjectionContext& star = Build();
    EXPECT_EQ(star.petal.baseSolidKind, kSolidShurikenStar);
    EXPECT_DOUBLE_EQ(star.viewport.xmin, 0.041 - 0.5);
    EXPECT_DOUBLE_EQ(star.viewport.ymax, 0.890 - 0.5);
}

TEST_F(ContextBuildTest, MeshOutputsBuildTheirSolidAndTakeTheNetsScale)
{
    // The solid lives in the work buffer and starts with no owner; the build must set the work
    // state as its owner.
    SolidRecord* solid = WorkBufferSolid(buffer_);
    SolidRecordInit(solid, nullptr);
    settings_->outputProjection = kOutputCube;
    settings_->tabs = 33.0f;
    const ProjectionContext& cube = Build();
    ASSERT_EQ(cube.solid, solid);
    EXPECT_EQ(solid->owner, workState_.get());
    EXPECT_EQ(cube.meshOutput, 1);
    EXPECT_EQ(solid->kind, kSolidCube);
    EXPECT_EQ(solid->cacheKey.outputCode, kOutputCube);
    // The cache key holds the tab setting scaled by 0.005: 33 becomes 0.165.
    EXPECT_FLOAT_EQ(solid->cacheKey.tabSize, 33.0f * 0.005f);
    // The viewport takes the net's fit scale and its reciprocal, and centres on the net's frame
    // centre minus 0.5.
    EXPECT_EQ(cube.viewport.scale, double(solid->fitScale));
    EXPECT_EQ(cube.viewport.inverseScale, 1.0 / double(solid->fitScale));
    EXPECT_EQ(cube.viewport.cx, double(solid->frameCentre[0]) - 0.5);
    EXPECT_EQ(cube.solidHasMarkers, 0);

    // The face grids build the solid whose faces they show and lay a cell out per face.
    settings_->outputProjection = kOutput12Views;
    const ProjectionContext& views = Build();
    EXPECT_EQ(views.meshOutput, 0);
    EXPECT_EQ(solid->kind, kSolidDodecahedron);
    EXPECT_EQ(views.gridColumns, 4);
    EXPECT_EQ(views.gridRows, 3);
}

// The polyhedron export lays out each face alone: the context builds the net at the face's
// narrowest turn and scales it so that the widest face fills the frame's width, the selected
// face centred in the frame. Several of the cube's faces share their turn, so only the selected
// face tells one face's net from the next: the kept net must not serve the next face.
TEST_F(ContextBuildTest, ASelectedFaceIsLaidOutAloneAtItsTurn)
{
    struct Case {
        const char* name;
        int32_t code;
        int32_t faces;
        std::vector<int32_t> selected;
    };
    const Case cases[] = {
        {"24 faces b", kOutput24FacesB, 24, {0, 5, 23}},
        {"cube", kOutputCube, 6, {0, 1, 2, 3, 4, 5, 0}},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.name);
        SolidRecord* solid = WorkBufferSolid(buffer_);
        SolidRecordInit(solid, workState_.get());
        settings_->outputProjection = one.code;
        settings_->tabs = 0.0f;
        const FaceLayoutRequest request{0.0f, 1, nullptr};
        // Measures every face's turn and the inverse of the widest face's width into the buffer's
        // face layout, which each build below reads.
        MeasureNetAspect(one.code, one.faces, request, solid, &buffer_->faceLayout);
        // The cube's list returns to face 0 at its end after visiting all six faces.
        for (int32_t face : one.selected) {
            SCOPED_TRACE(face);
            // Only the selected face changes between builds, so a net kept by its turn alone would
            // be drawn for the wrong face.
            solid->selectedFace = face;
            const ProjectionContext& c = Build();
            EXPECT_EQ(solid->cacheKey.layout, uint32_t(kLayoutSingleFace));
            EXPECT_EQ(solid->cacheKey.parameter, uint32_t(kFitSingleFace));
            EXPECT_EQ(solid->cacheKey.angle, buffer_->faceLayout.turn[face]);
            EXPECT_EQ(c.viewport.scale, double(buffer_->faceLayout.inverseLargestWidth));
            float b[4] = {};
            // b[0] and b[1] bound the face in x, b[2] and b[3] in y.
            GetNetFaceBounds(solid, &b[0], &b[1], &b[2], &b[3], face, kFaceBoundsGroup);
            EXPECT_NEAR((b[0] + b[1]) / 2.0f, solid->frameCentre[0], 1e-5);
            EXPECT_NEAR((b[2] + b[3]) / 2.0f, solid->frameCentre[1], 1e-5);
            // The faces of both solids are congruent: each is as wide as the widest.
            EXPECT_NEAR(b[1] - b[0], 1.0f, 1e-4);
        }
        if (one.code == kOutputCube) {
            // The case that matters: a face drawn right after another at the same turn.
            int32_t sameTurn = 0;
            // Counts consecutive selections whose faces share a turn; a count of 0 would mean the
            // list never tests a face following another at the same turn.
            for (size_t i = 1; i < one.selected.size(); ++i)
                sameTurn += buffer_->faceLayout.turn[one.selected[i]] ==
                                    buffer_->faceLayout.turn[one.selected[i - 1]]
                                ? 1
                                : 0;
            EXPECT_GT(sameTurn, 0);
        }
    }
}

TEST_F(ContextBuildTest, OldBytesDoNotSurviveButThePieceFieldsDo)
{
    // Filling the context with 0xAB makes any field the build does not reset show up as a nonzero
    // value.
    std::memset(context_.get(), 0xAB, sizeof(ProjectionContext));
    TiledImage* source = &workState_->imageSlots[0];
    context_->sourceImage = source;
    // The piece fields and the source image must survive the rebuild.
    context_->pieceId = 12;
    context_->pieceIdPlus1000 = 1012;
    ProjectionContext& c = Build();
    EXPECT_EQ(c.sourceImage, source);
    EXPECT_EQ(c.pieceId, 12);
    EXPECT_EQ(c.pieceIdPlus1000, 1012);
    EXPECT_EQ(c.workingWord1, 0);
    EXPECT_EQ(c.goreCount, 0.0f);  // only the gore outputs set it
    EXPECT_EQ(c.indicatrixCount, 0);
    EXPECT_EQ(c.solidHasMarkers, 0);
    // The petal kind resets to -1 for an output without petals.
    EXPECT_EQ(c.petal.baseKind, -1);
}

TEST_F(ContextBuildTest, SecondViewTurnsTheSpinAndKeepsItsPieceFields)
{
    // CopyContextForSecondView adds 90 degrees to the spin, so 10 becomes 100.
    settings_->spin = 10.0f;
    ProjectionContext& c = Build();
    auto second = std::make_unique<ProjectionContext>();
    std::memset(second.get(), 0, sizeof(ProjectionContext));
    second->pieceId = 99;
    CopyContextForSecondView(&c, second.get(), 1);
    EXPECT_EQ(second->spin, 100.0f);
    // The destination's own pieceId survives the copy, and its source image is slot 2.
    EXPECT_EQ(second->pieceId, 99);
    EXPECT_EQ(second->sourceImage, &workState_->imageSlots[2]);
    EXPECT_EQ(second->outputCode, c.outputCode);
}

// The mark of an identity turn goes with the rotation it describes, in the first view and the
// second, whose spin is 90 degrees on.
TEST_F(ContextBuildTest, TheRotationsIdentityIsMarkedWithIt)
{
    const struct {
        float latitude, longitude, spin;
        uint8_t identity;
    } cases[] = {{0.0f, 0.0f, 0.0f, 1}, {-0.0f, 0.0f, -0.0f, 1}, {10.0f, 0.0f, 0.0f, 0},
                 {0.0f, -20.0f, 0.0f, 0}, {0.0f, 0.0f, 5.0f, 0},    {0.0f, 0.0f, -90.0f, 0}};
    for (const auto& k : cases) {
        settings_->latitude = k.latitude;
        settings_->longitude = k.longitude;
        settings_->spin = k.spin;
        ProjectionContext& c = Build();
        EXPECT_EQ(c.rotationIsIdentity, k.identity) << k.latitude << " " << k.longitude << " " << k.spin;
        // The stored flag must agree with a check of the rotation itself.
        EXPECT_EQ(c.rotationIsIdentity != 0, ViewRotationIsIdentity(c.rotation));
    }
    // The last case leaves spin at -90, so the second view, at -90 + 90 = 0, is the identity while
    // the first is not.
    ProjectionContext& c = Build();
    auto second = std::make_unique<ProjectionContext>();
    std::memset(second.get(), 0, sizeof(ProjectionContext));
    CopyContextForSecondView(&c, second.get(), 1);
    EXPECT_EQ(second->rotationIsIdentity, 1);
    EXPECT_EQ(c.rotationIsIdentity, 0);
}

}  // namespace
