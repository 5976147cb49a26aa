// The engine root's MIDI controllers: the fixed controllers become engine events, bank select is
// kept, MIDI learn turns the next controller into assignments of the waiting targets, a paired
// controller 32 apart within 10 ms of rendered time upgrades a learn to 14 bits, and the user's
// assignments move their parameters.
//
// Threads: any thread delivers controllers. Off the audio thread assignments, learning, the 14-bit
// upgrade and program changes run at once. On the audio thread nothing waits, locks, allocates or
// writes a file: controller messages for the assignments, learns, upgrades and program changes are
// queued with the rendered time of their message for the idle work, which runs them in order.
#include "engineroot/AM_AudioMan.h"

#include "engine/AM_CircuitContext.h"
#include "engine/AM_InstanceRecs.h"
#include "engine/AM_MidiEvent.h"
#include "engine/AM_ModulationMenu.h"
#include "engineroot/AM_MidiWorkQueue.h"
#include "foundation/AM_AudioThread.h"
#include "foundation/AM_FixedQueue.h"
#include "foundation/AM_Log.h"
#include "foundation/AM_PreferencesAudio.h"
#include "params/AM_CoreParameters.h"
#include "params/AM_ParaMan.h"
#include "params/ParameterInfo.h"
#include "voices/AM_MidiAssignMap.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Size of one encoder count in parameter units. applyAssignments uses it for relative rows alone;
// it skips modes outside 1 to 5 before asking, so the 0 is a plain fallback.
float stepOfMode(std::int32_t mode) {
    switch (mode) {
    case 1:
    case 2:
        return 1.0f;
    case 3:
        return 0.01f;
    case 4:
        return 12.0f;
    case 5:
        return 0.1f;
    default:
        return 0.0f;
    }
}

// encoderRemainder is left out on purpose: it changes whenever the encoder turns, and comparing it
// would keep checkFourteenBit from recognising the learned row.
bool sameAssignment(const MidiAssignment& a, const MidiAssignment& b) {
    return a.channel == b.channel && a.controller == b.controller && a.parameter == b.parameter &&
           a.mode == b.mode && a.page == b.page && a.type == b.type && a.fromText == b.fromText &&
           a.pageOnly == b.pageOnly;
}

} // namespace

// ---------------------------------------------------------------- helpers

MidiAssignMap* AM_AudioMan::getMidiAssignMap() {
    // Callers must be ready for null, both without preferences and on the audio thread before the
    // map exists.
    AM_PreferencesAudio* prefs = getSharedPreferences();
    if (!prefs) return nullptr;
    // The audio thread never creates it: engage does.
    if (AM_AudioThread::isCurrent()) return MidiAssignMap::find(*prefs);
    return &MidiAssignMap::obtain(*prefs);
}

double AM_AudioMan::renderedSeconds() const {
    const AM_CircuitContext* c = context;
    // Written as a negated comparison so that a NaN rate gives 0 as well.
    if (!c || !(c->sampleRate > 0.0f)) return 0.0;
    // One count of unitCounter stands for 16 samples: at 48000 Hz, 3000 counts are one second. The
    // clock follows rendering, so it stands still while nothing is rendered.
    return static_cast<double>(c->unitCounter) * 16.0 / static_cast<double>(c->sampleRate);
}

void AM_AudioMan::setParameterAndNotify(std::int32_t id, float value) {
    setParameterValue(id, value, false);
    // The value is already set at this point; without a callback only the notification is missing.
    if (!hostCallback) {
        AM_printMessage("No Host-Callback!");
        return;
    }
    callHostCallback(1, id);
}

// ---------------------------------------------------------------- pages and learn targets

void AM_AudioMan::setPage(std::int32_t newPage) {
    // Stops repeated notifications when several rows or messages ask for the page already shown.
    if (newPage == currentPage.load(std::memory_order_relaxed)) return;
    currentPage.store(newPage, std::memory_order_relaxed);
    // The page itself is switched even without a parameter manager; just the parameter and the
    // callbacks are skipped.
    if (!paraMan) return;
    const std::int32_t id = paraMan->fixedId(AM_Core::kPAGE);
    setParameterValue(id, static_cast<float>(newPage), false);
    // The host hears of the change twice: code 1 carries the id of the page parameter, code 0 the
    // page number.
    callHostCallback(1, id);
    callHostCallback(0, newPage);
}

std::int32_t AM_AudioMan::setMidiLearnParameter(std::int32_t index) {
    // Earlier targets are dropped first, so this call replaces the whole waiting list, while
    // addMidiLearnParameter extends it.
    for (auto& target : midiLearnTargets)
        target.store(-1, std::memory_order_relaxed);
    // A negative index cancels learning.
    if (index < 0) {
        midiLearnTargetCount.store(0, std::memory_order_release);
        return 0;
    }
    midiLearnTargets[0].store(index, std::memory_order_relaxed);
    // The release store comes after the slot is written, so a thread that reads the count with
    // acquire also sees the target. The return value is the number of waiting targets.
    midiLearnTargetCount.store(1, std::memory_order_release);
    return 1;
}

void AM_AudioMan::addMidiLearnParameter(std::int32_t index) {
    const std::int32_t n = midiLearnTargetCount.load(std::memory_order_acquire);
    // A full list ignores further targets without a message.
    if (index < 0 || n >= kLearnTargets) return;
    midiLearnTargets[n].store(index, std::memory_order_relaxed);
    midiLearnTargetCount.store(n + 1, std::memory_order_release);
}

void AM_AudioMan::removeMidiAssignment(std::int32_t parameter) {
    if (MidiAssignMap* map = getMidiAssignMap()) map->removeParameter(parameter);
    saveMidiAssignments();
}

void AM_AudioMan::clearMidiAssignments() {
    if (MidiAssignMap* map = getMidiAssignMap()) {
        // The lock keeps the count from changing while applyAssignments walks the rows on another
        // thread.
        map->lock();
        map->setNumberOfMIDIassigns(0);
        map->unlock();
    }
    saveMidiAssignments();
}

bool AM_AudioMan::getMidiPage(std::int32_t pageNumber, MidiAssignPage& out) {
    if (MidiAssignMap* map = getMidiAssignMap()) {
        // pageNumber is compared with each page's id, not used as a position. On failure out stays
        // as the caller left it.
        for (std::int32_t i = 0; i < map->getNumberOfPages(); ++i)
            if (map->page(i).id == pageNumber) {
                out = map->page(i);
                return true;
            }
    }
    AM_printMessage("can't find page %d", pageNumber);
    return false;
}

void AM_AudioMan::midiLearnCommand(std::int32_t command, std::int32_t argument) {
    // The argument is a parameter index for 0, 1 and 3 and is unused for 4. Other commands do
    // nothing.
    switch (command) {
    case 0:
        removeMidiAssignment(argument);
        break;
    case 1:
        setMidiLearnParameter(argument);
        break;
    case 3:
        addMidiLearnParameter(argument);
        break;
    case 4:
        clearMidiAssignments();
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- the controller entry

void AM_AudioMan::handleMidiController(std::int32_t c, std::int32_t n, std::int32_t v, std::int32_t t) {
    using namespace AM_MidiEventType;
    if (!paraMan) return;
    const bool audioThread = AM_AudioThread::isCurrent();
    // Reads a fixed parameter as an integer; the fraction is cut off.
    auto core = [this](int fixed) {
        return static_cast<std::int32_t>(paraMan->getParameterValue(paraMan->fixedId(fixed), false));
    };
    const std::int32_t controlA = core(AM_Core::kCtrlA), controlB = core(AM_Core::kCtrlB);
    // A parameter value of 0 means that no controller is chosen. A match does not use up the
    // message: it still takes its normal path below, and one controller may feed both A and B.
    if (controlA != 0 && controlA == n) receiveMidiEvent(kControlA, c, static_cast<float>(n), v / 127.0f, t);
    if (controlB != 0 && controlB == n) receiveMidiEvent(kControlB, c, static_cast<float>(n), v / 127.0f, t);
    // Kept for the next setMidiProgram. The return also keeps controller 0 away from learning and
    // assignments, as the returns for 64 and 123 do.
    if (n == 0) {
        midiBankSelect.store(v, std::memory_order_relaxed);
        AM_printMessage("MidiBankSelect %d", v);
        return;
    }
    // The pedal value is passed on raw, 0 to 127, unlike the events scaled to 0 to 1.
    if (n == 64) {
        receiveMidiEvent(kSustain, c, 64.0f, static_cast<float>(v), t);
        return;
    }
    if (n == 123) {
        receiveMidiEvent(kAllNotesOff, c, 123.0f, static_cast<float>(v), t);
        return;
    }
    // The wheel sends two events, this one and the general one below, and can still be learned.
    if (n == 1) receiveMidiEvent(kModWheel, c, 1.0f, v / 127.0f, t);
    receiveMidiEvent(kController, c, static_cast<float>(n), v / 127.0f, t);

    // Taken once, so the learn and the 14-bit check of this message carry the same time.
    const double now = renderedSeconds();
    const std::int32_t waiting = midiLearnTargetCount.load(std::memory_order_acquire);
    if (waiting > 0) {
        MidiWorkItem item;
        item.kind = MidiWork::kLearn;
        item.channel = c;
        item.controller = n;
        item.time = now;
        item.learnMode = core(AM_Core::kMidiL);
        item.learnType = core(AM_Core::kMidiT);
        // exchange takes each target out of its slot in one step, so two threads delivering
        // controllers together cannot both learn the same one.
        for (std::int32_t i = 0; i < waiting && i < kLearnTargets; ++i) {
            const std::int32_t target = midiLearnTargets[i].exchange(-1, std::memory_order_relaxed);
            if (target != -1) item.targets[item.targetCount++] = target;
        }
        midiLearnTargetCount.store(0, std::memory_order_release);
        if (audioThread) {
            // The watch flag goes up as soon as the learn is queued, not when it runs. A paired
            // controller in the same block is then queued behind it.
            if (midiWork->queue.tryPush(item))
                midiWork->watchFourteenBit.store(true);
            else
                AM_printMessage("ALERT! MIDI learn queue full: controller %d not learned", n);
        } else {
            for (std::int32_t i = 0; i < item.targetCount; ++i)
                learnController(c, n, item.learnMode, item.learnType, now, item.targets[i]);
        }
    }

    if (audioThread) {
        // The flag keeps ordinary controller traffic from filling the queue with checks when no
        // learn awaits its partner.
        if (midiWork->watchFourteenBit.load()) {
            MidiWorkItem check;
            check.kind = MidiWork::kFourteenBit;
            check.channel = c;
            check.controller = n;
            check.time = now;
            if (!midiWork->queue.tryPush(check))
                AM_printMessage("ALERT! MIDI learn queue full: 14 bit check dropped");
        }
    } else {
        // The message that was just learned passes through here too, but it is not 32 away from
        // itself, so it leaves the wait running.
        checkFourteenBit(c, n, now);
    }
    // A new assignment already moves its parameter with the message that created it: the learn ran
    // above or stands ahead in the queue.
    applyAssignments(c, n, v);
}

// ---------------------------------------------------------------- learning

void AM_AudioMan::learnController(std::int32_t c, std::int32_t n, std::int32_t learnMode,
                                  std::int32_t learnType, double now, std::int32_t target) {
    MidiAssignMap* map = getMidiAssignMap();
    if (!map) return;
    map->lock();
    AM_printMessage("Midi Learning %d", target);
    AM_printMessage("mode %d", learnMode);
    // Mode 0 adds no row, yet the waiting target has already been taken from the list.
    if (learnMode != 0) {
        const std::int32_t shownPage = currentPage.load(std::memory_order_relaxed);
        // With a negative page or no pages at all the row belongs to page 0, which makes it work
        // on every page.
        const std::int32_t pageNumber = shownPage < 0 || map->getNumberOfPages() == 0 ? 0 : shownPage;
        AM_printMessage("ch %d, cc %d, page %d, mode %d, type %d, parameter %d", c, n, pageNumber, learnMode,
                        learnType, target);
        MidiAssignment row;
        // Stored one higher than the message's channel, because applyAssignments reads 0 as any
        // channel: channel 0 becomes 1.
        row.channel = static_cast<std::uint8_t>(c + 1);
        row.controller = static_cast<std::uint8_t>(n);
        row.parameter = target;
        row.mode = static_cast<std::uint8_t>(learnMode);
        row.page = static_cast<std::uint8_t>(pageNumber);
        row.encoderRemainder = 0;
        row.type = static_cast<std::uint8_t>(learnType);
        row.fromText = 0;
        // A learned row with a page answers while that page is shown. It never turns the page,
        // since that needs a page number without pageOnly.
        row.pageOnly = pageNumber != 0 ? 1 : 0;
        std::int32_t count = map->getNumberOfMIDIassigns();
        bool used = false;
        for (std::int32_t i = 0; i < count && !used; ++i) {
            const MidiAssignment& r = map->row(i);
            // type is not compared, so learning the same controller, parameter, mode and page
            // again with another type adds nothing. Rows marked fromText do not count as
            // duplicates.
            used = r.channel == row.channel && r.controller == row.controller &&
                   r.parameter == row.parameter && r.mode == row.mode && r.page == row.page &&
                   r.pageOnly == row.pageOnly && r.fromText == 0;
        }
        if (used) {
            AM_printMessage("MIDI assign not added because controller is already used");
        } else if (count < MidiAssignMap::kMaxRows) {
            // Written behind the last row; the new count is handed to the map below. At kMaxRows
            // neither branch runs and nothing is added.
            map->row(count++) = row;
            // The time of the message, not of the idle work, so the 10 ms window does not depend
            // on how late the queue is run.
            lastMidiLearnTime = static_cast<float>(now);
            AM_printMessage("updated timestamp for last MIDI learn");
            // Allocated once and then overwritten by later learns. Allocation is acceptable
            // because learns on the audio thread are queued and reach this method through the idle
            // work.
            if (!lastMidiLearnAssignment) lastMidiLearnAssignment = new MidiAssignment();
            *lastMidiLearnAssignment = row;
            lastLearnChannel = row.channel;
            lastLearnController = n;
            // Needed for learns that ran directly: a partner arriving on the audio thread is
            // queued only while this flag is up.
            if (midiWork) midiWork->watchFourteenBit.store(true);
        }
        map->setNumberOfMIDIassigns(count);
    }
    map->unlock();
    saveMidiAssignments();
}

void AM_AudioMan::checkFourteenBit(std::int32_t c, std::int32_t n, double now) {
    // A negative time means that no learn is waiting for a partner.
    if (lastMidiLearnTime < 0.0f || !lastMidiLearnAssignment) return;
    // Learned controller 7 looks for 39, for example. Unrelated controllers return here without
    // ending the wait; lastLearnChannel is already one higher, hence c + 1.
    if ((n != lastLearnController + 32 && n != lastLearnController - 32) || c + 1 != lastLearnChannel) return;
    AM_printMessage("checking for 14 bit midi cc!");
    const double passed = now - static_cast<double>(lastMidiLearnTime);
    // At 48000 Hz the limit is 480 samples, or 30 counts of unitCounter.
    if (passed <= 0.01) {
        AM_printMessage("14 bit midi cc detected!");
        if (MidiAssignMap* map = getMidiAssignMap()) {
            map->lock();
            // The row is found by its contents because its position may have changed since the
            // learn. Type 3 makes applyAssignments accept the controller 32 above as the low half.
            for (std::int32_t i = 0; i < map->getNumberOfMIDIassigns(); ++i)
                if (sameAssignment(map->row(i), *lastMidiLearnAssignment)) map->row(i).type = 3;
            map->unlock();
        }
        saveMidiAssignments();
    } else {
        AM_printMessage("stop waiting for 14 bit cc. time passed since last learn %fs",
                        static_cast<float>(passed));
    }
    // One partner decides the matter, in time or late; later ones are ignored until the next
    // learn.
    lastMidiLearnTime = -1.0f;
    if (midiWork) midiWork->watchFourteenBit.store(false);
}

// ---------------------------------------------------------------- applying assignments

void AM_AudioMan::applyAssignments(std::int32_t c, std::int32_t n, std::int32_t v) {
    MidiAssignMap* map = getMidiAssignMap();
    if (!map) return;
    if (AM_AudioThread::isCurrent()) {
        queueController(c, n, v);
        return;
    }
    map->lock();
    const std::int32_t count = map->getNumberOfMIDIassigns();
    for (std::int32_t i = 0; i < count; ++i) {
        MidiAssignment& row = map->row(i);
        // A 14-bit row answers two controllers: its own carries the high seven bits, the one 32
        // above the low seven.
        const bool lowHalf = row.type == 3 && n == row.controller + 32;
        if (row.controller != n && !lowHalf) continue;
        if (row.channel != 0 && row.channel != c + 1) continue;
        // A page number has two meanings: with pageOnly it is a condition, without it the row
        // first turns to that page. Rows further down already see the new page.
        if (row.pageOnly) {
            AM_printMessage("if page %d selected - it is %d", row.page,
                            currentPage.load(std::memory_order_relaxed));
            if (currentPage.load(std::memory_order_relaxed) != row.page) continue;
        } else if (row.page != 0) {
            setPage(row.page);
        }

        std::int32_t target = row.parameter;
        std::int32_t mode = row.mode;
        // Mode 3 is forced because it has no rounding step below, which would throw away the fine
        // bits.
        if (lowHalf) {
            mode = 3;
            lastTouchedParameter = row.parameter;
        } else if (mode == 6 || mode == 7) {
            target = lastTouchedParameter;
            if (target == 0) continue;
            const ParameterInfo* touched = paraMan->getInfo(target);
            mode = mode == 7 && touched && touched->type != 0 ? 3 : 2;
        } else {
            lastTouchedParameter = row.parameter;
        }

        if (mode >= 12 && mode <= 15) {
            // A button that sends 127 when pressed and 0 when released turns the page once.
            if (v == 0) continue;
            const std::int32_t shown = currentPage.load(std::memory_order_relaxed);
            std::int32_t destination = 0;
            const MidiAssignPage* record = nullptr;
            for (std::int32_t p = 0; p < map->getNumberOfPages(); ++p)
                if (map->page(p).id == shown) record = &map->page(p);
            if (!record) {
                AM_printMessage("can't find page %d", shown);
            } else if (mode == 12) {
                destination = record->left;
                AM_printMessage("we are at page '%s' going LEFT to %d", record->name, destination);
            } else if (mode == 13) {
                destination = record->right;
                AM_printMessage("we are at page '%s' going RIGHT to %d", record->name, destination);
            } else {
                destination = mode == 14 ? record->up : record->down;
            }
            // Page 1 is the fallback both for a missing neighbour and for a page without a record.
            setPage(destination == 0 ? 1 : destination);
            continue;
        }
        if (mode < 1 || mode > 5) continue;

        const ParameterInfo* info = paraMan->getInfo(target);
        if (!info) continue;
        const float M = paraMan->getParameterValue(target, false);
        const float L = info->minValue, H = info->maxValue;
        const float R = stepOfMode(mode);
        float W = M;
        if (row.type == 0 || row.type == 1) {
            // Type 0 is two's complement in seven bits: 1 is +1 and 127 is -1. Type 1 is centred
            // on 64: 65 is +1 and 63 is -1.
            const std::int32_t delta = row.type == 0 ? (v >= 64 ? v - 128 : v) : v - 64;
            if (R != 1.0f) {
                W = M + static_cast<float>(delta) * R;
            } else {
                row.encoderRemainder += delta;
                // Small ranges need more counts per step. A range of 24 gives 128 / 24 = 5 counts,
                // a range of 7 is held at 10. With 10, a remainder of 7 plus 5 counts makes one
                // step and keeps 2, so slow turns add up.
                const std::int32_t steps =
                    std::clamp(static_cast<std::int32_t>(128.0f / std::max(1.0f, H - L)), 1, 10);
                W = M + static_cast<float>(row.encoderRemainder / steps);
                row.encoderRemainder %= steps;
            }
        } else if (row.type == 2 || row.type == 3) {
            // An empty range would divide by zero; position 0 then leaves the value at L.
            const float P = H == L ? 0.0f : std::clamp((M - L) / (H - L), 0.0f, 1.0f);
            // The current value as a 14-bit position. Full scale is 126 * 128 = 16128, so 63 lands
            // exactly on the middle, and 126 and 127 both reach H.
            const std::int32_t X = static_cast<std::int32_t>(std::floor(P * 16128.0f + 0.5f));
            // Each half keeps the other's bits. From 8069 (63 * 128 + 5) a low 9 gives 8073 and a
            // high 64 gives 8197. Type 2 has no low half and uses zeros.
            const std::int32_t code = lowHalf ? (X & 0x3F80) + v : v * 128 + (row.type == 3 ? (X & 0x7F) : 0);
            W = std::min(static_cast<float>(code) * (H - L) / 16128.0f + L, H);
        }
        if (mode == 2) {
            // Rounds the change, not the result, so a fraction survives: from 0.3 towards 4.9 the
            // change 4.6 becomes 5, giving 5.3.
            W = M + std::floor(W - M + 0.5f);
        } else if (mode == 4) {
            // Moves by whole octaves and keeps the note within the octave: from 7 towards 30 the
            // octaves differ by 2, giving 31. A result outside the range leaves the value alone.
            W = M + 12.0f * (std::floor((W + 120.0f) / 12.0f) - std::floor((M + 120.0f) / 12.0f));
            if (W < L || W > H) W = M;
        } else if (mode == 5 && row.type >= 1 && row.type <= 3) {
            // Sweeps the 12-wide band around the current value, from 0.1 to 11.9 above its lower
            // edge, so it never crosses into the next band. From 0 the edge is -6: 0 gives -5.9,
            // 64 gives 0 and 127 gives 5.9.
            W = 12.0f * std::floor((M + 126.0f) / 12.0f) - 126.0f +
                0.1f * static_cast<float>(v * 118 / 127 + 1);
            W = std::clamp(W, L, H);
        }
        // clamp would let a NaN through, so it becomes the minimum first.
        W = std::isnan(W) ? L : std::clamp(W, L, H);

        if (info->flags & AM_ParamFlag::kModSource) {
            // The selector walks the product's modulation menu; a selector of range 0 stays put.
            const std::vector<std::int32_t>* menu = AM_findModulationMenu(getProductName());
            // H is a divisor below, hence the test.
            if (menu && H != 0.0f) {
                std::int32_t offered[128];
                std::int32_t count = 0;
                for (std::int32_t source : *menu)
                    if (source >= 0 && count < 128 &&
                        (!info->allowedSourcesValid || info->allowsSource(source)))
                        offered[count++] = source;
                if (count > 0) {
                    // Spreads 0 to H over the offered entries: with H = 40 and 5 entries, 20 picks
                    // entry 2. The parameter then receives the source number stored there, not the
                    // position.
                    const std::int32_t entry = std::clamp(
                        static_cast<std::int32_t>(std::floor(static_cast<float>(count - 1) / H * W + 0.5f)),
                        0, count - 1);
                    W = static_cast<float>(offered[entry]);
                }
            }
        }
        // An unchanged value sends nothing, which spares the host needless callbacks.
        if (W != M) setParameterAndNotify(target, W);
    }
    map->unlock();
}

void AM_AudioMan::queueController(std::int32_t c, std::int32_t n, std::int32_t v) {
    using Work = QueuedMidiWork;
    // The range check protects the indexing of overflow below.
    if (c < 0 || c >= Work::kChannels || n < 0 || n >= Work::kControllers) return;
    // One cell per channel and controller, holding the value plus one so that 0 can mean empty:
    // value 0 is stored as 1, 127 as 128.
    std::atomic<std::int16_t>& latest = midiWork->overflow[c][n];
    // While a cell is occupied, newer values must go there too. In the queue they would be applied
    // first and then undone by the older value from the cell.
    if (latest.load(std::memory_order_acquire) == 0) {
        MidiWorkItem item;
        item.kind = MidiWork::kController;
        item.channel = c;
        item.controller = n;
        item.value = v;
        if (midiWork->queue.tryPush(item)) return;
    }
    // Behind the queue: the idle work applies it after everything queued before.
    latest.store(static_cast<std::int16_t>(std::clamp(v, 0, 127) + 1), std::memory_order_release);
}

void AM_AudioMan::applyOverflowedControllers() {
    using Work = QueuedMidiWork;
    for (std::int32_t c = 0; c < Work::kChannels; ++c)
        for (std::int32_t n = 0; n < Work::kControllers; ++n) {
            // Takes the value and empties the cell in one step; a value arriving afterwards waits
            // for the next run. Only the latest value of each controller survives an overflow, and
            // cells are run in index order.
            const std::int16_t latest = midiWork->overflow[c][n].exchange(0, std::memory_order_acq_rel);
            if (latest != 0) applyAssignments(c, n, latest - 1);
        }
}

// ---------------------------------------------------------------- programs

bool AM_AudioMan::setMidiProgram(std::int32_t program, char* outName) {
    AM_printMessage("AM_AudioMan::setMidiProgram( int inProgram, char* outText )");
    if (float* led = block.midiInput.getMidiLed()) *led = 1.0f;
    const AM_InstanceRec* rec = getInstanceRec();
    // An instance without programs reports failure, although the LED has been lit.
    if (!rec || rec->midiPrograms.empty()) return false;
    const std::int32_t bank = midiBankSelect.load(std::memory_order_relaxed);
    const AM_MidiProgram* found = nullptr;
    for (const AM_MidiProgram& p : rec->midiPrograms)
        if (p.bank == bank && p.program == program) {
            found = &p;
            break;
        }
    if (!found) return false;
    if (outName) {
        // outName needs room for 64 bytes. strncpy leaves longer names without a terminator, so
        // the next line sets it.
        std::strncpy(outName, found->name.c_str(), 63);
        outName[63] = '\0';
    }
    if (AM_AudioThread::isCurrent()) {
        // A whole state is applied by the idle work, not in the middle of a block.
        MidiWorkItem item;
        item.kind = MidiWork::kProgram;
        item.value = program;
        // The bank travels in the channel field and the program in value. Capturing it here keeps
        // a later bank select from changing a program that is already queued.
        item.channel = bank;
        if (!midiWork->queue.tryPush(item)) {
            AM_printMessage("ALERT! MIDI program queue full: program %d dropped", program);
            return false;
        }
        // True here means found and queued; the state is not applied yet.
        return true;
    }
    return applyMidiProgram(bank, program);
}

bool AM_AudioMan::applyMidiProgram(std::int32_t bank, std::int32_t program) {
    const AM_InstanceRec* rec = getInstanceRec();
    if (!rec || !paraMan) return false;
    // The program is looked up again by its numbers, since the queue carries no pointer to the
    // record.
    for (const AM_MidiProgram& p : rec->midiPrograms) {
        if (p.bank != bank || p.program != program) continue;
        // Held until the state has been applied, in both branches.
        std::lock_guard<std::recursive_mutex> guard(stateMutex);
        if (p.state.empty()) {
            applyProgramFile(p); // a factory program: its file is read now
            return true;
        }
        // beginLoad and endLoad must stay paired around the state change.
        getPresetFade().beginLoad();
        paraMan->setBinaryParameterState(p.state.data(), static_cast<std::int32_t>(p.state.size()));
        getPresetFade().endLoad();
        return true;
    }
    return false;
}

void AM_AudioMan::runQueuedMidiWork() {
    if (!midiWork || AM_AudioThread::isCurrent()) return;
    MidiWorkItem item;
    // Strict queue order matters: a 14-bit check has to follow the learn it belongs to, and
    // controllers follow the learns sent before them.
    while (midiWork->queue.tryPop(item)) {
        switch (item.kind) {
        case MidiWork::kLearn:
            for (std::int32_t i = 0; i < item.targetCount; ++i)
                learnController(item.channel, item.controller, item.learnMode, item.learnType, item.time,
                                item.targets[i]);
            break;
        case MidiWork::kFourteenBit:
            checkFourteenBit(item.channel, item.controller, item.time);
            break;
        case MidiWork::kController:
            applyAssignments(item.channel, item.controller, item.value);
            break;
        case MidiWork::kProgram:
            applyMidiProgram(item.channel, item.value);
            break;
        }
    }
    // Runs after the queue is drained because a cell holds values newer than those queued for the
    // same controller. Emptying the cells also lets later messages use the queue again.
    applyOverflowedControllers();
}
