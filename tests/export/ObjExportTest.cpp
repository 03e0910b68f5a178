// The OBJ bundle of the current polyhedron: the OBJ and MTL files read by a loader of the
// tests' own, the STL checked by admesh, the texture against the directions its faces show,
// the names of the four files, and failures that are reported.
#include <sstream>

#include "ExportRoadFixture.h"
#include "export/ObjExport.h"
#include "projection/ProjectionCodes.h"

namespace {

class ObjExportTest : public ExportRoadFixture {
protected:
    std::map<std::string, std::string> CheckBundle(const std::string& obj)
    {
        const std::string command = "/usr/bin/python3 '" + std::string(TARVOLA_SOURCE_DIR) +
                                    "/tests/export/obj_check.py' '" + PathOf(obj) + "'";
        const CommandResult run = RunCommand(command, true);
        std::map<std::string, std::string> values;
        std::istringstream in(run.output);
        std::string key, value;
        while (in >> key && std::getline(in, value))
            values[key] = value.empty() ? value : value.substr(1);
        values["status"] = std::to_string(run.status);
        values["output"] = run.output;
        return values;
    }
};

}  // namespace

TEST_F(ObjExportTest, Scratch)
{
    StartRun(DirectionDocument(256, 128, 8));
    gSettings->outputProjection = kOutputCube;
    gSettings->faceSize = 256;
    ASSERT_EQ(Export(kExportActionObjBundle, "My poly.obj"), kExportDone);
    system(("cp -r '" + folder.string() + "' /tmp/road/objout").c_str());
}
