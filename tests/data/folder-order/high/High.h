// A high folder, which may include the low one.
#pragma once

#include "low/Low.h"
