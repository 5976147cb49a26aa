// Voice allocation and stealing: the survey of the clusters' first voices, the choice of the voice
// to steal, the reuse of the sounding voice in legato and duo modes, the note-on and note-off
// paths of assignVoice, and releaseOldest, which fast-releases clusters beyond the Voices setting.
#include "voices/AM_VoiceCircuit.h"

#include "foundation/AM_Log.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr std::int32_t kVcMinimumReleaseDelay = 4; // units a note sounds at least

// Halves round upward: 59.5 becomes 60, 59.4 becomes 59. The result has no range check, so
// assignNoteOff tests it against kKeys before indexing with it.
std::int32_t vcKeyIndex(float key) {
    return static_cast<std::int32_t>(std::floor(key + 0.5f));
}

bool vcIsLive(const voiceData& v) {
    return v.state == AM_VoiceState::kScheduleStart || v.state == AM_VoiceState::kActive;
}

} // namespace

// Rebuilds the survey by reading the first voice of each cluster, which stands for its whole
// stack. The rows hold pointers, counts and stamps taken at this moment, so code that changes a
// state has to survey again before it reads them. Without voice data the survey stays empty.
void AM_VoiceCircuit::surveyVoices() {
    survey = VoiceSurvey();
    if (myVoiceData == nullptr) return;
    const AM_VoiceCounts c = counts();
    const std::uint32_t stamp0 = myVoiceData[0].stamp;
    std::int32_t best = 0;
    VoiceSurvey::Row& doubled = survey.doubledCandidate();
    for (std::int32_t cluster = 0; cluster < c.maxClusters; ++cluster) {
        const std::int32_t index = cluster * c.stack;
        voiceData& v = myVoiceData[index];
        // The state becomes a row index below, so values outside the table are skipped before they
        // can be used.
        if (v.state < 0 || v.state >= AM_VoiceState::kCount || v.state == AM_VoiceState::kDoubledRow)
            continue;
        VoiceSurvey::Row& row = survey.rows[v.state];
        ++row.count;
        if (row.oldest == nullptr || v.stamp < row.oldestStamp) {
            row.oldest = &v;
            row.oldestIndex = index;
            row.oldestStamp = v.stamp;
        }
        if (row.newest == nullptr || v.stamp > row.newestStamp) {
            row.newest = &v;
            row.newestIndex = index;
            row.newestStamp = v.stamp;
        }
        if (v.state != AM_VoiceState::kActive) continue;

        // Counts later clusters on the same channel and key. Looking forward is enough: with one
        // key active in clusters 0, 2 and 5, cluster 0 finds j = 2 and cluster 2 finds j = 1, so
        // the first of a group sees its full count.
        std::int32_t j = 0;
        voiceData* candidate = &v;
        std::int32_t candidateIndex = index;
        for (std::int32_t later = cluster + 1; later < c.maxClusters; ++later) {
            voiceData& w = myVoiceData[later * c.stack];
            if (w.channel != v.channel || w.key != v.key) continue;
            ++j;
            if (w.stamp < candidate->stamp) {
                candidate = &w;
                candidateIndex = later * c.stack;
            }
        }
        if (j > best || (j == best && candidate->stamp < stamp0)) {
            doubled.oldest = candidate;
            doubled.oldestIndex = candidateIndex;
            doubled.oldestStamp = candidate->stamp;
            best = j;
        }
        // Tried while no duplicate has been found. A note-off under the pedal raises sustainedOffs
        // and leaves heldCount alone, so two presses with two withheld note-offs compare as 2 ==
        // 2, while one finger still down gives 1 against 2. The range test protects both tables.
        if (best == 0 && v.channel >= 0 && v.channel < kChannels && v.key >= 0 && v.key < kKeys) {
            // A key whose every press the pedal holds is the next best thing to take.
            const std::int32_t sustained = externalCounts != nullptr ? externalCounts[v.channel][v.key]
                                                                     : sustainedOffs[v.channel][v.key];
            if (sustained == heldCount[v.channel][v.key] &&
                (doubled.oldest == nullptr || v.stamp < doubled.oldestStamp)) {
                doubled.oldest = &v;
                doubled.oldestIndex = index;
                doubled.oldestStamp = v.stamp;
            }
        }
    }
}

// Groups the active clusters by key, whatever their channel, and returns the oldest index of the
// largest group, or -1 if none is active. For keys 60, 60, 64, 64, 67 and a new key 65, the groups
// of 60 and 64 tie at 2, and 64 wins by distance 1 against 5.
std::int32_t AM_VoiceCircuit::findNearestDoubledVoice(std::int32_t key) {
    struct Group {
        std::int32_t key = 0;
        std::int32_t count = 0;
        std::int32_t oldest = -1;
    };
    Group groups[kMaxVoices];
    std::int32_t groupCount = 0;
    const AM_VoiceCounts c = counts();
    for (std::int32_t cluster = 0; cluster < c.maxClusters; ++cluster) {
        const std::int32_t index = cluster * c.stack;
        const voiceData& v = myVoiceData[index];
        if (v.state != AM_VoiceState::kActive) continue;
        Group* g = nullptr;
        for (std::int32_t i = 0; i < groupCount; ++i)
            if (groups[i].key == v.key) g = &groups[i];
        if (g == nullptr) {
            if (groupCount >= kMaxVoices) continue;
            g = &groups[groupCount++];
            g->key = v.key;
        }
        ++g->count;
        if (g->oldest < 0 || v.stamp < myVoiceData[g->oldest].stamp) g->oldest = index;
    }
    std::int32_t most = 0;
    for (std::int32_t i = 0; i < groupCount; ++i)
        most = std::max(most, groups[i].count);
    const Group* chosen = nullptr;
    // When no key is doubled the highest count is 1, and this becomes a search for the nearest
    // active key. Equal distances stay with the group found first.
    for (std::int32_t i = 0; i < groupCount; ++i) {
        if (groups[i].count != most) continue;
        if (chosen == nullptr || std::abs(groups[i].key - key) < std::abs(chosen->key - key))
            chosen = &groups[i];
    }
    return chosen != nullptr ? chosen->oldest : -1;
}

// Takes idle voices first, then fading and releasing ones, then the survey's doubled candidate,
// then the nearest active key. The call also refreshes the survey that assignNoteOn and
// getMonoVoice read afterwards. Null means that none of these searches found a voice.
voiceData* AM_VoiceCircuit::findVoiceToSteal(std::int32_t key) {
    surveyVoices();
    using namespace AM_VoiceState;
    for (std::int32_t state : {kIdle, kFastReleasing, kScheduleFastRelease, kReleasing, kScheduleRelease})
        if (survey.rows[state].oldest != nullptr) return survey.rows[state].oldest;
    VoiceSurvey::Row& doubled = survey.doubledCandidate();
    if (doubled.oldest != nullptr) {
        AM_printMessage("holding candidate: Voice %d, Note %d", doubled.oldestIndex, doubled.oldest->key);
        return doubled.oldest;
    }
    voiceData* v = nullptr;
    const std::int32_t nearest = findNearestDoubledVoice(key);
    if (nearest < 0) {
        AM_printMessage("ALERT! Voice To steal can't find nearest!");
        v = survey.rows[kActive].oldest;
    } else {
        v = &myVoiceData[nearest];
    }
    if (v != nullptr) return v;
    // Voices waiting to start come last, because their notes would be lost before being heard.
    if (survey.rows[kScheduleStart].oldest != nullptr) {
        AM_printMessage("found triggered");
        return survey.rows[kScheduleStart].oldest;
    }
    return nullptr;
}

// Returns the voice a mono note continues on, or null to let assignNoteOn use the stolen one. It
// depends on the survey made after assignNoteOn sent the channel's sounding voices to
// kScheduleFastRelease with fresh stamps, which makes an interrupted voice the newest of that row.
voiceData* AM_VoiceCircuit::getMonoVoice(std::int32_t channel, float /*key*/, float /*key2*/) {
    const std::int32_t mode = effectiveMode();
    const bool legatoLike = mode == kVoiceModeLegato || mode == kVoiceModeDuo;
    if (legatoLike && monoVoice[channel] != -1) return &myVoiceData[monoVoice[channel]];
    voiceData* fading = survey.rows[AM_VoiceState::kScheduleFastRelease].newest;
    if (legatoLike && fading != nullptr) {
        if (fading->legato != 0) return fading;
        // A voice is taken over for legato if its note started here, still sounds and has had no
        // note-off, which assignNoteOff records as velocity 0. Its first index is remembered so
        // that later notes go straight back to it.
        if (fading->channel == channel && fading->noteStarted != 0 && fading->event.velocity != 0 &&
            fading->playing == AM_VoicePlaying::kSounding) {
            const std::int32_t index = static_cast<std::int32_t>(fading - myVoiceData);
            monoVoice[channel] = index;
            const std::int32_t stack = getStackSize();
            for (std::int32_t i = index; i < index + stack && i < kMaxVoices; ++i)
                myVoiceData[i].legato = 1;
            return fading;
        }
    }
    if (settings->continuousEnv != 0) {
        if (fading != nullptr && fading->channel == channel) return fading;
        return survey.rows[AM_VoiceState::kIdle].newest;
    }
    return nullptr;
}

void AM_VoiceCircuit::clearMonoVoices() {
    for (std::int32_t& v : monoVoice)
        v = -1;
}

// Matching stack index 0 alone makes a stacked note count once in assignNoteOff, however many
// voices it uses.
bool AM_VoiceCircuit::eventMatches(const voiceData& v, std::int32_t channel, std::int32_t key) const {
    return v.event.channel == channel && v.event.stackIndex == 0 &&
           (v.event.keyIndex == key || v.event.keyIndex2 == key);
}

void AM_VoiceCircuit::assignVoice(std::int32_t channel, float key, float velocity, std::int32_t position,
                                  std::int32_t /*tag*/) {
    if (myVoiceData == nullptr || channel < 0 || channel >= kChannels) return;
    ++actionCounter;
    if (velocity > 0.0f)
        assignNoteOn(channel, key, velocity, position);
    else
        assignNoteOff(channel, key, velocity, position);
}

// Schedules a note in an order that matters: old mono notes are faded first, then a voice is
// chosen from the resulting states, then the event is written to its stack, and last the number of
// busy clusters is trimmed.
void AM_VoiceCircuit::assignNoteOn(std::int32_t channel, float key, float velocity, std::int32_t position) {
    using namespace AM_VoiceState;
    const std::int32_t u = position / 16;
    const std::int32_t mode = effectiveMode();
    const bool mono = isMonoMode();
    const bool legatoLike = mode == kVoiceModeLegato || mode == kVoiceModeDuo;
    const std::int32_t priority = settings->notePriority;
    const bool ranked = priority == AM_NotePriority::kLowest || priority == AM_NotePriority::kHighest;

    // The new key is already in the history and competes with itself. With kLowest and 50 held,
    // pressing 60 finds 50 and returns without a voice; pressing 40 finds 40 and goes on. A
    // refused key stays in the history and can be resumed later.
    if ((mode == kVoiceModeMono || mode == kVoiceModeLegato) && ranked) {
        std::int32_t count = 0;
        if (const NoteHistoryEntry* e = findPriorityNote(channel, count)) {
            if (priority == AM_NotePriority::kLowest ? key > e->key : key < e->key) return;
        }
    }
    if (mono) {
        for (std::int32_t i = 0; i < kMaxVoices; ++i) {
            voiceData& v = myVoiceData[i];
            if (v.event.channel == channel && v.state == kScheduleStart && v.legato == 0 &&
                settings->continuousEnv == 0) {
                v.state = kIdle;
                v.playing = AM_VoicePlaying::kSilent;
                v.chunksTillNextEvent = AM_VoiceMarker::kStartDropped;
            }
            if ((v.event.channel == channel || v.state != kScheduleStart) && v.channel == channel) {
                if (v.state == kScheduleFastRelease || v.state == kFastReleasing) {
                    v.chunksTillNextEvent = AM_VoiceMarker::kFadeDropped;
                } else if (v.state >= kScheduleStart && v.state <= kReleasing) {
                    // The fresh stamp marks this voice as the newest for the next survey. A silent
                    // voice has nothing to fade, so it goes straight to idle.
                    v.stamp = actionCounter++;
                    if (v.playing != AM_VoicePlaying::kSilent) {
                        v.state = kScheduleFastRelease;
                        v.playing = AM_VoicePlaying::kSounding;
                        v.chunksTillNextEvent = u;
                    } else {
                        v.state = kIdle;
                        v.chunksTillNextEvent = AM_VoiceMarker::kNone;
                    }
                }
                if (!legatoLike) v.legato = 0;
            }
        }
    }
    float key1 = key, key2 = key;
    if (mono && ranked) {
        float low = 0.0f, high = 0.0f;
        if (getHistoryKeyRange(channel, low, high))
            key1 = key2 = priority == AM_NotePriority::kHighest ? high : low;
    }
    // Has to follow the mono loop, so that the survey sees the voices just sent to fade or idle.
    voiceData* steal = findVoiceToSteal(static_cast<std::int32_t>(key));
    if (mode == kVoiceModePoly2) {
        if (survey.rows[kScheduleRelease].newest != nullptr)
            steal = survey.rows[kScheduleRelease].newest;
        else if (survey.rows[kReleasing].newest != nullptr)
            steal = survey.rows[kReleasing].newest;
    }
    const std::int32_t stack = getStackSize();
    if (steal != nullptr && !legatoLike) {
        const std::int32_t first = static_cast<std::int32_t>(steal - myVoiceData);
        for (std::int32_t i = first; i < first + stack && i < kMaxVoices; ++i)
            myVoiceData[i].legato = 0;
    }
    voiceData* target = mono ? getMonoVoice(channel, key1, key2) : nullptr;
    if (target == nullptr) target = steal;
    if (target == nullptr) return; // no voice: the note is dropped
    const std::int32_t first = static_cast<std::int32_t>(target - myVoiceData);
    // The note goes into v.event, while v.channel and v.key keep their values; resumeHeldNote
    // therefore searches both. Clearing pendingRelease keeps a release meant for the previous note
    // from ending this one.
    for (std::int32_t i = 0; i < stack && first + i < kMaxVoices; ++i) {
        voiceData& v = myVoiceData[first + i];
        v.stamp = actionCounter++;
        v.pendingRelease = 0;
        v.wasFading = v.playing == AM_VoicePlaying::kFading ? 1 : 0;
        v.state = kScheduleStart;
        v.chunksTillNextEvent = u;
        v.event = NoteEvent{
            channel, i, vcKeyIndex(key1), vcKeyIndex(key2), key1, key2, static_cast<std::int32_t>(velocity)};
    }
    releaseOldest(static_cast<std::int32_t>(key));
}

void AM_VoiceCircuit::assignNoteOff(std::int32_t channel, float key, float velocity, std::int32_t position) {
    using namespace AM_VoiceState;
    const std::int32_t u = position / 16;
    const std::int32_t k = vcKeyIndex(key);
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < kMaxVoices; ++i)
        if (vcIsLive(myVoiceData[i]) && eventMatches(myVoiceData[i], channel, k)) ++n;
    const std::int32_t h = k >= 0 && k < kKeys ? heldCount[channel][k] : 0;
    // noteOff has already lowered heldCount. Two presses with two voices give n = 2 against h = 1
    // and release one voice; a single voice serving both gives n = 1 and plays on. With h = 0 the
    // search continues even when n is 0, since a fading voice may match.
    if (n <= h && h > 0) return; // other presses still hold the note

    surveyVoices();
    if (isMonoMode() && resumeHeldNote(channel, key, velocity, position)) return;

    const AM_VoiceCounts c = counts();
    for (std::int32_t cluster = 0; cluster < c.maxClusters; ++cluster) {
        voiceData& v = myVoiceData[cluster * c.stack];
        // The voice is already due to fade, so the note-off is used up by setting velocity 0 and
        // no second voice is released for it.
        if (v.state == kScheduleFastRelease && v.event.velocity != 0 && eventMatches(v, channel, k)) {
            v.event.velocity = 0;
            return;
        }
    }
    std::int32_t chosen = -1;
    for (std::int32_t cluster = 0; cluster < c.maxClusters; ++cluster) {
        const std::int32_t index = cluster * c.stack;
        const voiceData& v = myVoiceData[index];
        if (!vcIsLive(v) || !eventMatches(v, channel, k)) continue;
        if (chosen < 0) {
            chosen = index;
            continue;
        }
        const voiceData& best = myVoiceData[chosen];
        if (v.state > best.state || (v.state == best.state && v.stamp < best.stamp)) chosen = index;
    }
    if (chosen < 0) return;
    for (std::int32_t i = chosen; i < chosen + c.stack && i < kMaxVoices; ++i) {
        voiceData& v = myVoiceData[i];
        const std::uint32_t stamp = actionCounter++;
        // A note that has not started keeps its release as a delay from its start. A start at unit
        // 2 with a note-off at position 160, so u = 10, gives 8; u = 3 gives 1, which is raised to
        // 4.
        if (v.state == kScheduleStart) {
            v.pendingRelease = 1;
            v.releaseDelay = std::max(kVcMinimumReleaseDelay, u - v.chunksTillNextEvent);
        } else {
            v.stamp = stamp;
            v.pendingRelease = 0;
            v.releaseDelay = 0;
            v.state = kScheduleRelease;
            v.event.velocity = 0;
            v.chunksTillNextEvent = u;
        }
    }
    surveyVoices();
}

// Trims the busy clusters to c.clusters after a note-on. With 4 clusters allowed, 6 available and
// 5 busy, one pass is enough. Fading and idle clusters do not count as busy.
void AM_VoiceCircuit::releaseOldest(std::int32_t key) {
    using namespace AM_VoiceState;
    const AM_VoiceCounts c = counts();
    if (c.clusters >= c.maxClusters) return;
    surveyVoices();
    auto busy = [this] {
        return survey.rows[kScheduleStart].count + survey.rows[kActive].count +
               survey.rows[kScheduleRelease].count + survey.rows[kReleasing].count;
    };
    bool stopped = false;
    for (std::int32_t round = 0; busy() > c.clusters; ++round) {
        // Releasing voices go before active ones, and waiting starts come last, which spares the
        // note just scheduled while another choice exists.
        voiceData* chosen = survey.rows[kReleasing].oldest;
        if (chosen == nullptr) chosen = survey.rows[kScheduleRelease].oldest;
        if (chosen == nullptr) chosen = survey.doubledCandidate().oldest;
        if (chosen == nullptr && survey.rows[kActive].count > 0) {
            const std::int32_t nearest = findNearestDoubledVoice(key);
            if (nearest < 0) {
                AM_printMessage("ALERT! Can't find doublette? (voiceForfastGateOff)");
                chosen = survey.rows[kActive].oldest;
            } else {
                chosen = &myVoiceData[nearest];
            }
        }
        if (chosen == nullptr) chosen = survey.rows[kScheduleStart].oldest;
        if (chosen == nullptr || round >= kMaxClusters) {
            AM_printMessage("AM_VoiceCircuit::releaseOldest() can't find a voice to fastGate ");
            stopped = true;
            break;
        }
        const std::int32_t first = static_cast<std::int32_t>(chosen - myVoiceData);
        for (std::int32_t i = first; i < first + c.stack && i < maxVoices; ++i) {
            voiceData& v = myVoiceData[i];
            v.stamp = actionCounter++;
            if (v.playing != AM_VoicePlaying::kSilent) {
                v.state = kScheduleFastRelease;
            } else {
                v.state = kIdle;
                v.chunksTillNextEvent = AM_VoiceMarker::kNone;
            }
        }
        // busy() reads the survey, so without this refresh the count would not fall and the loop
        // would run on to its round limit.
        surveyVoices();
    }
    if (stopped)
        AM_printMessage("ALERT! void AM_VoiceCircuit::fastReleaseOldest() can't find release candidate");
}
