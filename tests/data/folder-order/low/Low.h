// A low folder that reaches up: the order check must refuse it.
#pragma once

#include "high/High.h"
