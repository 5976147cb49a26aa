// Our declaration of the host's controller as the effect parameters see it: the sample rate, the
// packets posted to the algorithm's data-in ports, and the signal latency.
#pragma once

#include "sdk/aax/AAX.h"

class AAX_IController {
public:
    virtual ~AAX_IController() = default;
    // Leaves *rate alone when the host has none yet.
    virtual AAX_Result GetSampleRate(AAX_CSampleRate* rate) const = 0;
    // Copies size bytes to the algorithm's data-in port at field; fails when the port cannot take them.
    virtual AAX_Result PostPacket(AAX_CFieldIndex field, const void* payload, std::uint32_t size) = 0;
    virtual AAX_Result SetSignalLatency(std::int32_t samples) = 0;
};
