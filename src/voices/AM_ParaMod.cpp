// Per-note parameter modulation: the entries of one ParaMod and their match against a voice.
#include "voices/AM_ParaMod.h"

#include "foundation/AM_Log.h"

#include <cstdio>
#include <string>

namespace {
std::string pmInstanceName(std::int32_t number) {
    char text[32];
    std::snprintf(text, sizeof text, "PMod%d: ParaMod %d", number, number);
    return text;
}
} // namespace

AM_ParaMod::AM_ParaMod(AM_AudioObjectOwner* owner_, std::int32_t number, AM_ParaMod* previous)
    : AM_ParameterProcessor(owner_, pmInstanceName(number).c_str(), previous) {
    numChannels = 2;
    numOutputs = 0;
    messageMask = AM_ModuleFlag::kAudioModule;
    // 17 * 129 is 2193 entries. Clearing and erasing keep this capacity, so the later push_back
    // calls have room without reallocating.
    entries.reserve(kMaxEntries);
}

// A zero time stamp keeps removeZeroEntries from reporting the empty list, and puts this modulator
// first in line when the pool has to take one over.
void AM_ParaMod::reset() {
    entries.clear();
    timeStamp = 0;
    AM_ParameterProcessor::reset();
}

float AM_ParaMod::getModulation(AM_AudioObject* /*target*/, std::int32_t voice, std::int32_t /*slot*/,
                                std::int32_t /*lastStep*/, AM_ProcessContext& /*context*/, float* /*value*/,
                                void* /*processorData*/) {
    if (entries.empty()) return 0.0f;
    std::int32_t channel = -1, key = -1;
    // Without a known note there is nothing to match, so the last entry in the array answers for
    // the voice.
    if (voiceManager == nullptr || !voiceManager->getVoiceNote(voice, channel, key))
        return entries.back().value;
    // This stays 0 when no entry fits: with a single entry for key 60, a voice on key 61 gets no
    // modulation.
    float answer = 0.0f;
    std::int32_t best = -1;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        const bool channelMatches = it->channel == -1 || it->channel == channel;
        const bool keyMatches = it->key == -1 || it->key == key;
        if (!channelMatches || !keyMatches) continue;
        // A given key weighs more than a given channel; on equal scores the older entry wins.
        const std::int32_t score = (it->key != -1 ? 2 : 0) + (it->channel != channel ? 1 : 0);
        if (score >= best) {
            best = score;
            answer = it->value;
        }
        if (score == 3) break;
    }
    return answer;
}

bool AM_ParaMod::removeZeroEntries() {
    for (std::size_t i = 0; i < entries.size();) {
        if (entries[i].value == 0.0f) {
            // The last entry fills the gap, so i stays put and the moved entry is tested next.
            // Values 0, 0.5, 0 become 0, 0.5 and then 0.5. The array's order is not kept.
            entries[i] = entries.back();
            entries.pop_back();
        } else {
            ++i;
        }
    }
    // This is true on later calls too while the list stays empty, not only on the call that
    // emptied it.
    return timeStamp != 0 && entries.empty();
}

bool AM_ParaMod::hasEntries(bool channelGiven, bool keyGiven) {
    for (const PModValue& e : entries)
        if ((e.channel != -1) == channelGiven && (e.key != -1) == keyGiven) return true;
    return false;
}

void AM_ParaMod::bindParameter(std::int32_t id) {
    // The stored values belong to the previous parameter. Binding the same id again keeps them,
    // which lets the pool bind before each value.
    if (id != boundParameter) entries.clear();
    boundParameter = id;
    writeSlotTarget(0, id);
}

void AM_ParaMod::setValue(std::int16_t channel, std::int16_t key, float value, std::int64_t time) {
    timeStamp = time;
    if (!entries.empty()) {
        if (channel == -1 && key == -1) {
            entries.clear();
        } else {
            // Storing (any channel, key 60) removes (1, 60), (2, 60) and (any, 60) but leaves (1,
            // any). Both fields being -1 was handled above, so the second test always has a
            // channel to compare.
            std::erase_if(entries, [&](const PModValue& e) {
                if (channel == -1) return e.key == key;
                if (key == -1) return e.channel == channel;
                return e.channel == channel && e.key == key;
            });
        }
    }
    if (entries.size() >= static_cast<std::size_t>(kMaxEntries)) {
        // Unreachable with in-range notes; out-of-range ones must not make the array grow.
        AM_printMessage("AM_ParaMod %s: too many values, oldest dropped", getName());
        entries.erase(entries.begin());
    }
    // The fields go in as value, key, channel, the reverse of the argument order for the last two.
    // Both are 16-bit, so a swap would still compile.
    entries.push_back(PModValue{value, key, channel});
}
