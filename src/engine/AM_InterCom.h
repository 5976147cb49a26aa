// The InterCom module "iCom": short text messages between an engine and its editor, both ways,
// through three parameters, so the editor needs no channel beside the parameter interface.
//
//   engine -> editor: send formats "\@addressees\#subject\+body" into the next slot of a ring of
//   64 slots of 512 bytes; the editor polls "MSGqd" (waiting count) and "iMSGt" (next text).
//   editor -> engine: a text written to "iMSG" is parsed at once and delivered to the engine-side
//   addressees: object classes through the object host, modules by name, "Preferences".
//
// Threads. Senders of any thread, the audio thread and voice workers too, take no lock: a sender
// reserves one of the 63 places and a ticket in one atomic step, writes its slot and marks it full, so
// the editor reads in ticket order and the audio thread never waits behind it. Readers (the
// editor's polls) are serialised by one process-wide mutex; they copy the texts out and deliver
// them after releasing it, so a handler may answer through "iMSG" or send at once. Delivery of
// "iMSG" runs on the writing thread without the mutex.
#pragma once

#include "engine/AM_InterComText.h"
#include "foundation/AM_IInterComSender.h"
#include "params/AM_AudioObject.h"
#include "params/ParameterInfo.h"

#include <atomic>
#include <cstdint>
#include <mutex>

class AM_IParameterProvider;
class AM_PreferencesAudio;

// What delivery asks of the engine root.
class AM_InterComHost {
public:
    virtual ~AM_InterComHost() = default;
    // The module of that name (instance name or short name), nullptr when none.
    virtual AM_AudioObject* findModule(const char* name) = 0;
    // The product's shared audio preferences, nullptr without an instance record or preferences.
    virtual AM_PreferencesAudio* getSharedPreferences() = 0;
    virtual AM_IParameterProvider* getParameterProvider() = 0;
};

class AM_InterComObject : public AM_AudioObject, public AM_CommandSource, public AM_IInterComSender {
public:
    static constexpr std::int32_t kSlotCount = 64;
    static constexpr std::int32_t kSlotSize = 512; // text and its NUL
    static constexpr std::int32_t kMaxQueued = kSlotCount - 1;
    static constexpr std::int32_t kMaxAddressees = 8;
    static constexpr std::int32_t kNameField = 32; // addressee and subject: 31 characters and NUL
    enum Parameter { kMessage = 0, kTransmit = 1, kQueued = 2, kParameterCount = 3 };

    // Class names delivered through the object host; entry k stands for the class bit 1 << k.
    static const char* const kClassNames[16];

    AM_InterComObject(AM_AudioObjectOwner* owner, AM_InterComHost* host);
    ~AM_InterComObject() override;
    AM_InterComObject(const AM_InterComObject&) = delete;
    AM_InterComObject& operator=(const AM_InterComObject&) = delete;

    // ---- AM_AudioObject ----
    std::int32_t getVoiceDataSize() override { return 0; }
    std::int32_t getSharedDataSize() override { return 0; }
    const ParameterInfo* getParameterInfo(std::int32_t index) override;
    void* getParameterPointer(std::int32_t index) override;
    // "iMSGt": the next message, copied out of the ring (valid until the next read on any thread
    // that reads this instance; the editor is the only reader). nullptr when none waits.
    void* getParameterData(std::int32_t index, std::int32_t* size) override;
    // "iMSG": delivers the text (at most the first 512 bytes are read).
    void setParameterComplex(std::int32_t& index, const void* data, std::int32_t length) override;

    // ---- AM_CommandSource: valid only while a delivery calls out ----
    const char* getCurrentSubject() const override { return currentSubject; }
    const char* getCurrentBody() const override { return currentBody; }
    const char* getLastSubject() const { return currentSubject; }
    const char* getLastBody() const { return currentBody; }

    // ---- AM_IInterComSender ----
    void send(const char* addressees, const char* subject, const char* body) override;
    void sendToHost(std::uint32_t mask, std::int32_t kind, std::int32_t index, void* data) override {
        AM_AudioObject::sendToHost(mask, kind, index, data);
    }
    // As send, on any thread without a lock; false when the message was not queued (63 wait).
    // Texts longer than a slot are cut at a character boundary.
    bool post(const char* addressees, const char* subject, const char* body);

    // The editor's poll: copies up to max waiting texts into out under the mutex and returns the
    // count; the caller delivers them after this returns.
    std::int32_t takeMessages(char (*out)[kSlotSize], std::int32_t max);
    // Reads and delivers every waiting message (deliver runs without the mutex).
    template <typename Deliver> std::int32_t poll(Deliver&& deliver) {
        char texts[kMaxQueued][kSlotSize];
        const std::int32_t n = takeMessages(texts, kMaxQueued);
        for (std::int32_t i = 0; i < n; ++i)
            deliver(static_cast<const char*>(texts[i]));
        return n;
    }
    // Parses one message text and delivers it to the engine-side addressees.
    void deliver(const char* text);

    // ---- inspection ----
    std::int32_t getQueuedCount() const;
    std::int32_t getWriteIndex() const;
    std::int32_t getReadIndex() const;
    // Text of a slot (tests).
    const char* slotText(std::int32_t slot) const { return ring + slot * kSlotSize; }
    // Messages not queued because the ring was full.
    std::uint32_t getDroppedCount() const { return dropped.load(std::memory_order_relaxed); }

    // The one mutex of every InterCom ring's readers in the process.
    static std::mutex& ringMutex();

private:
    using Parsed = AM_InterComParts<kNameField, kNameField, kSlotSize, kMaxAddressees>;
    static void parse(const char* text, Parsed& out);
    // Ticket t writes the slot after the last one written: the first message goes to slot 1.
    static std::int32_t slotOf(std::uint32_t ticket) {
        return static_cast<std::int32_t>((ticket + 1u) % kSlotCount);
    }
    bool readNextLocked(char* out);

    AM_InterComHost* engineHost = nullptr;
    float queued = 0.0f; // the storage of "MSGqd"; changed by atomic adds only
    // High half: the next sender's ticket; low half: places taken and not yet read (at most
    // kMaxQueued). One word, so a sender's ticket and place are taken against the same reads.
    static constexpr std::uint64_t kOneTicket = std::uint64_t{1} << 32;
    std::atomic<std::uint64_t> places{0};
    std::uint32_t readTicket = 0;                     // the next ticket to read (readers hold the mutex)
    std::atomic<std::uint32_t> full[kSlotCount] = {}; // ticket + 1 once the slot's text is written
    char* ring = nullptr;                             // kSlotCount x kSlotSize, tracked
    const char* currentSubject = nullptr;
    const char* currentBody = nullptr;
    char readOut[kSlotSize] = {};
    std::atomic<std::uint32_t> dropped{0};
    ParameterInfo records[kParameterCount];
};
