// The InterCom module: a ring of text slots from engine to editor (writers take tickets, readers a lock),
// and the parsing and delivery of texts the editor writes to its parameter to engine-side receivers.
#include "engine/AM_InterCom.h"

#include "foundation/AM_AudioThread.h"
#include "foundation/AM_Log.h"
#include "foundation/AM_Memory.h"
#include "foundation/AM_PreferencesAudio.h"
#include "params/AM_RelaxedAccess.h"

#include <algorithm>
#include <cstring>

namespace {

// Copies at most room - 1 bytes of text to out without splitting a UTF-8 sequence; returns the
// position after the copy (always NUL-terminated).
char* appendCut(char* out, const char* end, const char* text) {
    if (!text) text = "";
    std::size_t room = static_cast<std::size_t>(end - out) - 1;
    std::size_t n = strnlen(text, room + 1);
    if (n > room) {
        n = room;
        // Step back over continuation bytes so that a cut never leaves half a character.
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    }
    std::memcpy(out, text, n);
    out[n] = '\0';
    return out + n;
}

} // namespace

const char* const AM_InterComObject::kClassNames[16] = {
    "AudioMan",    "AudioObject", "AudioCircuit", "AudioMetaProcess", "AudioModulator", "AudioMixer",
    "AudioEffect", "AudioProxy",  "ViewMan",      "ViewObject",       "ViewControl",    "ViewGraphic",
    "ViewColour",  "ViewSurface", "ViewFilter",   "ViewSceneObject"};

std::mutex& AM_InterComObject::ringMutex() {
    static std::mutex m;
    return m;
}

AM_InterComObject::AM_InterComObject(AM_AudioObjectOwner* owner, AM_InterComHost* host)
    : AM_AudioObject(owner, "iCom"), engineHost(host) {
    numParameters = kParameterCount;
    numChannels = 0;
    numOutputs = 0;
    messageMask |= AM_ModuleFlag::kParameterManager | AM_ModuleFlag::kAudioProxy; // AudioMetaProcess, ViewMan
    ring = static_cast<char*>(AM_STD::trackedAlloc(kSlotCount * kSlotSize, "AM_InterCom.cpp", __LINE__));
    std::memset(ring, 0, kSlotCount * kSlotSize);
    records[kMessage] = ParameterInfo("iMSG", "intercom MSG", AM_ParamKind::kComplexText, 0.0f,
                                      static_cast<float>(kSlotSize - 1), 1.0f, "");
    records[kMessage].flags = 0x8001180;
    records[kTransmit] = ParameterInfo("iMSGt", "MSG transmit", AM_ParamKind::kComplexText, 0.0f,
                                       static_cast<float>(kSlotSize - 1), 1.0f, "");
    records[kTransmit].flags = 0x8000180;
    records[kQueued] = ParameterInfo("MSGqd", "messages queued", AM_ParamKind::kMeter, 0.0f,
                                     static_cast<float>(kSlotCount), 0.0f, "");
    records[kQueued].flags = 0;
}

AM_InterComObject::~AM_InterComObject() {
    {
        std::lock_guard<std::mutex> guard(ringMutex());
        AM_STD::trackedFree(ring, "AM_InterCom.cpp", __LINE__);
        ring = nullptr;
    }
}

const ParameterInfo* AM_InterComObject::getParameterInfo(std::int32_t index) {
    if (index < 0 || index >= kParameterCount) return nullptr;
    if (index == kQueued)
        records[index].maxValue = static_cast<float>(kSlotCount);
    else
        records[index].maxValue = static_cast<float>(kSlotSize - 1);
    return &records[index];
}

void* AM_InterComObject::getParameterPointer(std::int32_t index) {
    return index == kQueued ? &queued : nullptr;
}

// ---------------------------------------------------------------- engine -> editor

void AM_InterComObject::send(const char* addressees, const char* subject, const char* body) {
    post(addressees, subject, body);
}

bool AM_InterComObject::post(const char* addressees, const char* subject, const char* body) {
    if (!ring) return false;
    // A place and a ticket in one step: ticket t is taken with at most 62 others unread, so
    // ticket t - 64 was read and released before this step, which the acquire makes visible.
    std::uint64_t seen = places.load(std::memory_order_relaxed);
    do {
        if (static_cast<std::uint32_t>(seen) >= static_cast<std::uint32_t>(kMaxQueued)) {
            // The new message is dropped rather than written over an unread slot; the editor
            // still reads the 63 that wait.
            dropped.fetch_add(1, std::memory_order_relaxed);
            if (!AM_AudioThread::isCurrent()) AM_printMessage("Too many messages queued");
            return false;
        }
    } while (!places.compare_exchange_weak(seen, seen + kOneTicket + 1u, std::memory_order_acquire,
                                           std::memory_order_relaxed));
    const auto ticket = static_cast<std::uint32_t>(seen >> 32);
    char* slot = ring + slotOf(ticket) * kSlotSize;
    const char* end = slot + kSlotSize;
    char* at = appendCut(slot, end, "\\@");
    at = appendCut(at, end, addressees);
    at = appendCut(at, end, "\\#");
    at = appendCut(at, end, subject);
    at = appendCut(at, end, "\\+");
    appendCut(at, end, body);
    // Counted before it is marked full, so "MSGqd" never falls below what a reader took out.
    std::atomic_ref<float>(queued).fetch_add(1.0f, std::memory_order_relaxed);
    full[slotOf(ticket)].store(ticket + 1u, std::memory_order_release);
    return true;
}

bool AM_InterComObject::readNextLocked(char* out) {
    if (!ring) return false;
    const std::int32_t slot = slotOf(readTicket);
    // A sender still writing the next slot holds the ones after it back: they come next time.
    if (full[slot].load(std::memory_order_acquire) != readTicket + 1u) return false;
    std::memcpy(out, ring + slot * kSlotSize, kSlotSize);
    out[kSlotSize - 1] = '\0';
    ++readTicket; // the slot's mark stays: the mark of the ticket 64 later differs from it
    std::atomic_ref<float>(queued).fetch_sub(1.0f, std::memory_order_relaxed);
    places.fetch_sub(1u, std::memory_order_release);
    return true;
}

void* AM_InterComObject::getParameterData(std::int32_t index, std::int32_t* size) {
    if (size) *size = 0;
    if (index != kTransmit) return nullptr;
    std::lock_guard<std::mutex> guard(ringMutex());
    if (!readNextLocked(readOut)) return nullptr;
    if (size) *size = static_cast<std::int32_t>(std::strlen(readOut)) + 1;
    return readOut;
}

std::int32_t AM_InterComObject::takeMessages(char (*out)[kSlotSize], std::int32_t max) {
    std::lock_guard<std::mutex> guard(ringMutex());
    std::int32_t n = 0;
    while (n < max && readNextLocked(out[n]))
        ++n;
    return n;
}

std::int32_t AM_InterComObject::getQueuedCount() const {
    return static_cast<std::int32_t>(AM_Relaxed::load(queued) + 0.5f);
}

std::int32_t AM_InterComObject::getWriteIndex() const {
    return slotOf(static_cast<std::uint32_t>(places.load(std::memory_order_relaxed) >> 32) - 1u);
}

std::int32_t AM_InterComObject::getReadIndex() const {
    std::lock_guard<std::mutex> guard(ringMutex());
    return slotOf(readTicket - 1u);
}

// ---------------------------------------------------------------- editor -> engine

void AM_InterComObject::parse(const char* text, Parsed& out) {
    AM_splitInterComText(text, kSlotSize, out);
}

void AM_InterComObject::setParameterComplex(std::int32_t& index, const void* data, std::int32_t length) {
    if (index != kMessage || !data || length <= 0) return;
    // The text need not be terminated inside length bytes: copy what may be read and end it.
    char text[kSlotSize + 1];
    const std::size_t n =
        strnlen(static_cast<const char*>(data), static_cast<std::size_t>(std::min(length, kSlotSize)));
    std::memcpy(text, data, n);
    text[n] = '\0';
    deliver(text);
}

void AM_InterComObject::deliver(const char* text) {
    if (!text) return;
    Parsed parsed;
    parse(text, parsed);
    if (parsed.tooManyAddressees)
        AM_printMessage("AM_InterComObject::setParameterComplex more than %d addressees, the rest is ignored",
                        kMaxAddressees);

    // A handler may deliver again (answer through "iMSG"): the outer message is restored after.
    const char* outerSubject = currentSubject;
    const char* outerBody = currentBody;
    currentSubject = parsed.subject;
    currentBody = parsed.body;

    bool done[kMaxAddressees] = {};
    std::uint32_t mask = 0;
    for (std::int32_t a = 0; a < parsed.addresseeCount; ++a)
        for (std::int32_t k = 0; k < 16; ++k)
            if (std::strcmp(parsed.addressees[a], kClassNames[k]) == 0) {
                mask |= 1u << k;
                done[a] = true;
            }
    if (mask != 0) AM_AudioObject::sendToHost(mask, AM_ModuleMessage::kInterCom, 0, nullptr);

    for (std::int32_t a = 0; a < parsed.addresseeCount; ++a) {
        if (done[a]) continue;
        const char* name = parsed.addressees[a];
        if (AM_AudioObject* module = engineHost ? engineHost->findModule(name) : nullptr) {
            module->receiveCommand(parsed.subject, parsed.body);
        } else if (std::strcmp(name, "Preferences") == 0) {
            AM_PreferencesAudio* prefs = engineHost ? engineHost->getSharedPreferences() : nullptr;
            if (prefs)
                prefs->receiveCom(parsed.subject, parsed.body, this, engineHost->getParameterProvider());
            else
                AM_printMessage("AM_InterComObject::setParameterComplex no preferences for \"%s\"",
                                parsed.subject);
        } else {
            AM_printMessage("AM_InterComObject::setParameterComplex addressee not found for name: \"%s\"",
                            name);
        }
    }
    currentSubject = outerSubject;
    currentBody = outerBody;
}
