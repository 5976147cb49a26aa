// What the engine root asks of the pool of per-note parameter modulators kept in the main
// circuit's modulator registry: one host value per call. The pool binds a modulator to the
// parameter and stores the value.
#pragma once

#include <cstdint>

class AM_ParaModPool {
public:
    virtual ~AM_ParaModPool() = default;
    // channel and key -1: any. time: 16-frame units since engage. True when bindings changed (the
    // modulation tables then need a rebuild).
    virtual bool setModulation(std::int32_t parameter, std::int16_t channel, std::int16_t key, float amount,
                               std::int64_t time) = 0;
};
