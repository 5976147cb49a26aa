// A small MTS-ESP master library for the tests: every key sounds half a semitone above equal
// temperament, on every channel.
#include <cmath>

namespace {

struct HalfSemitoneUp {
    double hz[128];
    HalfSemitoneUp() {
        for (int k = 0; k < 128; ++k)
            hz[k] = 440.0 * std::exp2((k + 0.5 - 69.0) / 12.0);
    }
};

const HalfSemitoneUp& table() {
    static const HalfSemitoneUp t;
    return t;
}

int clients = 0;

} // namespace

extern "C" {
__attribute__((visibility("default"))) bool MTSLib_HasMaster() {
    return true;
}
__attribute__((visibility("default"))) const double* MTSLib_GetTuning() {
    return table().hz;
}
__attribute__((visibility("default"))) void MTSLib_RegisterClient() {
    ++clients;
}
__attribute__((visibility("default"))) void MTSLib_DeregisterClient() {
    --clients;
}
__attribute__((visibility("default"))) int MTSLib_TestClientCount() {
    return clients;
}
}
