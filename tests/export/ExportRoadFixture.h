// Shared set-up of the export road's tests: a run of the stand-in host over a document whose
// colour is a closed-form function of direction, entered so that the road's entries can be
// called as the dialog calls them, and the files of a folder of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "ExportTestSupport.h"
#include "TempFolderTest.h"
#include "export/ExportRoad.h"
#include "host/HostAccess.h"
#include "plugin/PluginEntry.h"
#include "host/SettingsRecord.h"
#include "host/WorkState.h"
#include "hostsim/HostDescriptor.h"
#include "hostsim/HostSession.h"

class ExportRoadFixture : public TempFolderTest {
protected:
    void TearDown() override
    {
        if (host_)
            FinishRun();
        TempFolderTest::TearDown();
    }

    // The colour of a direction on the 0..1 scale: each channel a smooth function of one axis,
    // so that any reprojection of it can be checked at every pixel.
    static void DirectionColour(double x, double y, double z, double rgb[3])
    {
        rgb[0] = 0.5 + 0.45 * x;
        rgb[1] = 0.5 + 0.45 * y;
        rgb[2] = 0.5 + 0.45 * z;
    }
    // The direction of the centre of pixel (i, j) of a w x h equirectangular picture: longitude
    // from -180 at the left edge, latitude from 90 at the top; x right, y up, z forward.
    static void EquirectDirection(int32_t i, int32_t j, int32_t w, int32_t h, double d[3])
    {
        const double lon = ((i + 0.5) / w * 2.0 - 1.0) * M_PI;
        const double lat = (0.5 - (j + 0.5) / h) * M_PI;
        d[0] = std::cos(lat) * std::sin(lon);
        d[1] = std::sin(lat);
        d[2] = std::cos(lat) * std::cos(lon);
    }
    static HostDocument DirectionDocument(int32_t width, int32_t height, int32_t depth)
    {
        HostDocument doc;
        EXPECT_TRUE(HostDocumentCreate(&doc, width, height, 3, false, depth));
        const double full = depth == 16 ? 32768.0 : (depth == 32 ? 1.0 : 255.0);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                double d[3];
                double rgb[3];
                EquirectDirection(x, y, width, height, d);
                DirectionColour(d[0], d[1], d[2], rgb);
                for (int32_t p = 0; p < 3; ++p)
                    HostDocumentSetSample(&doc, x, y, p, depth == 32 ? rgb[p] : std::floor(rgb[p] * full + 0.5));
            }
        return doc;
    }

    // Plays parameters, prepare and start (the filter renders once, as played without the
    // dialog, with the settings of the descriptor when one is given), then enters the run as the
    // dialog's commands find it.
    void StartRun(const HostDocument& doc, const HostConfig& config = HostConfig(),
                  const std::vector<DescriptorItem>& descriptor = {})
    {
        host_ = std::make_unique<HostSession>(PluginDispatch, doc, config);
        if (!descriptor.empty())
            host_->SetDescriptor(descriptor);
        ASSERT_EQ(host_->CallSelector(kSelectorParameters), 0);
        ASSERT_EQ(host_->CallSelector(kSelectorPrepare), 0);
        ASSERT_EQ(host_->CallSelector(kSelectorStart), 0);
        gFilterRecord = &host_->Record();
        gDataHandle = &host_->DataSlot();
        gResult = &result_;
        ASSERT_TRUE(LockPluginHandles());
    }
    void FinishRun()
    {
        HostUnlockHandle(reinterpret_cast<Handle>(host_->DataSlot()));
        HostUnlockHandle(host_->Record().parameters);
        EXPECT_EQ(host_->CallSelector(kSelectorFinish), 0);
        host_.reset();
        gDataHandle = nullptr;
        gFilterRecord = nullptr;
        gResult = nullptr;
        gSettings = nullptr;
        gWorkState = nullptr;
    }

    std::string PathOf(const std::string& name) const { return (folder / name).string(); }
    bool Exists(const std::string& name) const { return std::filesystem::exists(folder / name); }
    // Every file of the folder (names), for checks that nothing else was left.
    std::vector<std::string> FolderFiles(const std::filesystem::path& in) const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(in))
            if (entry.is_regular_file())
                names.push_back(std::filesystem::relative(entry.path(), in).string());
        std::sort(names.begin(), names.end());
        return names;
    }

    int16_t Export(int32_t action, const std::string& name, const ExportProgress* progress = nullptr)
    {
        return ExportToPath(gWorkState, action, PathOf(name).c_str(), progress);
    }

    std::unique_ptr<HostSession> host_;
    int16_t result_ = 0;
};
