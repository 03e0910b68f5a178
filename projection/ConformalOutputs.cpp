// The bodies of this family come with their formulas; until then its points show no direction.
#include "projection/ConformalOutputs.h"

void MapConformalOutput(int32_t, const ProjectionContext*, OutputSample* sample, PixelCell*,
                        FaceLookupState*)
{
    sample->miss = 1;
}
