// Reading the settings from the host's scripting descriptor at start and writing them into a
// new descriptor at finish.
#pragma once

#include <cstdint>

#include "protocol/FilterProtocol.h"

struct WorkState;

extern FourCC gSettingsKeyList[43];

bool HostIsWithoutDescriptors();
bool BeginReadSettingsDescriptor(WorkState* workState);
int32_t ReadSettingsDescriptor(WorkState* workState);
// Puts every key of the current settings into an open write descriptor.
int16_t WriteSettingsDescriptor(WorkState* workState, PIWriteDescriptor token);
