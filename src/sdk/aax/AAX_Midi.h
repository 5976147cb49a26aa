// Our declarations of the MIDI nodes and the transport the algorithm reads from its context, in
// the SDK's names. The host implements the node and transport interfaces.
#pragma once

#include "sdk/aax/AAX.h"

struct AAX_CMidiPacket {
    AAX_CTimestamp mTimestamp = 0; // frames into the block
    std::uint32_t mLength = 0;     // bytes used of mData
    unsigned char mData[4] = {};
    bool mIsImmediate = false;
};

struct AAX_CMidiStream {
    std::uint32_t mBufferSize = 0; // packets in mBuffer
    AAX_CMidiPacket* mBuffer = nullptr;
};

class AAX_ITransport {
public:
    virtual ~AAX_ITransport() = default;
    // Each leaves its outputs alone when it fails.
    virtual AAX_Result GetCurrentTempo(double* tempo) const = 0;
    virtual AAX_Result IsTransportPlaying(bool* playing) const = 0;
    virtual AAX_Result GetCurrentTickPosition(std::int64_t* ticks) const = 0;
    virtual AAX_Result GetTicksPerQuarter(std::uint32_t* ticks) const = 0;
    virtual AAX_Result GetCurrentNativeSampleLocation(std::int64_t* location) const = 0;
    // Bar and beat counted from 1; displayTicks into the beat.
    virtual AAX_Result GetBarBeatPosition(std::int32_t* bars, std::int32_t* beats, std::int64_t* displayTicks,
                                          std::int64_t sampleLocation) const = 0;
    virtual AAX_Result GetCurrentMeter(std::int32_t* numerator, std::int32_t* denominator) const = 0;
    virtual AAX_Result GetCurrentLoopPosition(bool* looping, std::int64_t* loopStartTicks,
                                              std::int64_t* loopEndTicks) const = 0;
};

class AAX_IMIDINode {
public:
    virtual ~AAX_IMIDINode() = default;
    virtual AAX_CMidiStream* GetNodeBuffer() = 0;
    virtual AAX_Result PostMIDIPacket(AAX_CMidiPacket* packet) = 0;
    virtual AAX_ITransport* GetTransport() = 0;
};
