// Relaxed atomic loads and stores of 4-byte table values and module variables: values that one
// thread writes while another reads them (a stored value, a ramp target) are read whole, never
// torn, without a lock. Costs nothing over a plain access on the machines we build for.
#pragma once

#include <atomic>
#include <cstdint>

namespace AM_Relaxed {

inline float load(const float& f) {
    return std::atomic_ref<float>(const_cast<float&>(f)).load(std::memory_order_relaxed);
}
inline void store(float& f, float v) {
    std::atomic_ref<float>(f).store(v, std::memory_order_relaxed);
}
inline std::int32_t loadInt(const void* p) {
    return std::atomic_ref<std::int32_t>(*static_cast<std::int32_t*>(const_cast<void*>(p)))
        .load(std::memory_order_relaxed);
}
inline float loadFloat(const void* p) {
    return load(*static_cast<const float*>(p));
}
inline void storeInt(void* p, std::int32_t v) {
    std::atomic_ref<std::int32_t>(*static_cast<std::int32_t*>(p)).store(v, std::memory_order_relaxed);
}
inline void storeFloat(void* p, float v) {
    store(*static_cast<float*>(p), v);
}

} // namespace AM_Relaxed
