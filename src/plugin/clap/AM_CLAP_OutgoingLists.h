// What the plug-in sends its host after each block, collected on the audio thread in fixed room:
// the engine-side parameter changes (the latest value per parameter, in the order of their first
// change) and the ended notes (one entry per channel and key). Sized on the main thread before
// processing; adding never allocates and nothing is lost.
#pragma once

#include <cstdint>
#include <vector>

class AM_CLAP_ChangeList {
public:
    // Main thread, before processing.
    void resize(std::int32_t parameters) {
        latest.assign(static_cast<std::size_t>(parameters), 0.0f);
        pending.assign(static_cast<std::size_t>(parameters), 0);
        order.assign(static_cast<std::size_t>(parameters), 0);
        count = 0;
    }
    // Audio thread. An index outside the table is dropped.
    void add(std::int32_t index, float value) {
        if (index < 0 || static_cast<std::size_t>(index) >= latest.size()) return;
        const std::size_t i = static_cast<std::size_t>(index);
        latest[i] = value;
        if (pending[i]) return;
        pending[i] = 1;
        order[count++] = index;
    }
    std::int32_t size() const { return count; }
    std::int32_t indexAt(std::int32_t n) const { return order[static_cast<std::size_t>(n)]; }
    float valueAt(std::int32_t n) const {
        return latest[static_cast<std::size_t>(order[static_cast<std::size_t>(n)])];
    }
    void clear() {
        for (std::int32_t n = 0; n < count; ++n)
            pending[static_cast<std::size_t>(order[static_cast<std::size_t>(n)])] = 0;
        count = 0;
    }

private:
    std::vector<float> latest;
    std::vector<std::uint8_t> pending;
    std::vector<std::int32_t> order;
    std::int32_t count = 0;
};

class AM_CLAP_EndedNotes {
public:
    static constexpr std::int32_t kChannels = 16, kKeys = 128;
    // word: channel in the upper 16 bits, key in the low 7 bits. Other channels are dropped.
    void add(std::uint32_t word) {
        const std::uint32_t channel = word >> 16, key = word & 0x7F;
        if (channel >= kChannels) return;
        const std::uint32_t slot = channel * kKeys + key;
        if (listed[slot]) return;
        listed[slot] = 1;
        words[count++] = (channel << 16) | key;
    }
    std::int32_t size() const { return count; }
    std::int32_t channelAt(std::int32_t n) const { return static_cast<std::int32_t>(words[n] >> 16); }
    std::int32_t keyAt(std::int32_t n) const { return static_cast<std::int32_t>(words[n] & 0x7F); }
    void clear() {
        for (std::int32_t n = 0; n < count; ++n)
            listed[(words[n] >> 16) * kKeys + (words[n] & 0x7F)] = 0;
        count = 0;
    }

private:
    std::uint8_t listed[kChannels * kKeys] = {};
    std::uint32_t words[kChannels * kKeys] = {};
    std::int32_t count = 0;
};

// The keys the host holds down (note-ons passed on, not yet ended), per channel: a note-off with a
// wildcard channel or key is expanded to the held keys it matches.
class AM_CLAP_HeldKeys {
public:
    static constexpr std::int32_t kChannels = 16, kKeys = 128;
    void press(std::int32_t channel, std::int32_t key) {
        if (valid(channel, key)) held[channel * kKeys + key] = 1;
    }
    void release(std::int32_t channel, std::int32_t key) {
        if (valid(channel, key)) held[channel * kKeys + key] = 0;
    }
    bool isHeld(std::int32_t channel, std::int32_t key) const {
        return valid(channel, key) && held[channel * kKeys + key];
    }
    void clear() {
        for (auto& h : held)
            h = 0;
    }
    // Calls f(channel, key) for every held key matching channel and key (-1: any), releasing it.
    template <typename F> void releaseMatching(std::int32_t channel, std::int32_t key, F&& f) {
        for (std::int32_t c = 0; c < kChannels; ++c) {
            if (channel >= 0 && c != channel) continue;
            for (std::int32_t k = 0; k < kKeys; ++k) {
                if (key >= 0 && k != key) continue;
                if (!held[c * kKeys + k]) continue;
                held[c * kKeys + k] = 0;
                f(c, k);
            }
        }
    }

private:
    static bool valid(std::int32_t channel, std::int32_t key) {
        return channel >= 0 && channel < kChannels && key >= 0 && key < kKeys;
    }
    std::uint8_t held[kChannels * kKeys] = {};
};
