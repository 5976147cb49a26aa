// The input record through which a circuit finds the parameter processors that modulate a child
// now lives beside the processor base (params/AM_VoiceServices.h); this header keeps its includes.
#pragma once

#include "params/AM_VoiceServices.h"
