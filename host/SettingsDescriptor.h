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

// Thin wrappers over the host's descriptor procedures; a procedure the host lacks answers with
// -1715 (the value is then left alone) or, for the key walk and the opens, with nothing.
PIReadDescriptor OpenReadDescriptor(FourCC* keyList);
bool DescriptorGetKey(PIReadDescriptor token, FourCC* key, FourCC* type, int32_t* flags);
OSErr DescriptorGetInteger(PIReadDescriptor token, int32_t* value);
OSErr DescriptorGetFloat(PIReadDescriptor token, double* value);
OSErr DescriptorGetBoolean(PIReadDescriptor token, Boolean* value);
OSErr DescriptorGetEnumerated(PIReadDescriptor token, FourCC* value);
OSErr DescriptorPutInteger(PIWriteDescriptor token, FourCC key, int32_t value);
OSErr DescriptorPutFloat(PIWriteDescriptor token, FourCC key, double value);
OSErr DescriptorPutBoolean(PIWriteDescriptor token, FourCC key, Boolean value);
OSErr DescriptorPutEnumerated(PIWriteDescriptor token, FourCC key, FourCC type, FourCC value);
