// The voice circuit's time-ordered note store for the arpeggiator mode: note-ons and note-offs
// with their time stamps in two fixed node pools (64 events, 128 held notes). It only records;
// playing the recorded events back is a product's arpeggiator's job. Audio thread only; it
// allocates nothing after construction.
#pragma once

#include <cstdint>

class note_scheduler {
public:
    static constexpr int kEventNodes = 64;
    static constexpr int kHeldNodes = 128;
    static constexpr int kDefaultMaxVoices = 24;
    // A note lasts at least this many time units.
    static constexpr std::uint32_t kMinimumLength = 128;

    struct Node {
        std::int32_t key = -1;     // -1 = empty
        std::int32_t velocity = 0; // 0 = note-off
        std::uint32_t time = 0xFFFFFFFFu;
        std::int32_t inUse = -1; // -1 in use, 0 to be freed
        Node* next = nullptr;
        Node* previous = nullptr;
    };
    struct List {
        Node* head = nullptr;
        Node* tail = nullptr;
    };

    note_scheduler();
    note_scheduler(const note_scheduler&) = delete;
    note_scheduler& operator=(const note_scheduler&) = delete;

    void reset();
    // key 0..127 (others are ignored), velocity 0 = note-off, time = sample position in the block.
    void putEvent(std::int32_t key, std::int32_t velocity, std::uint32_t time);

    void setMaxVoices(std::int32_t n) { maxVoices = n; }
    void setMode(std::int32_t m) { mode = m; }
    std::int32_t getMaxVoices() const { return maxVoices; }
    std::int32_t getMode() const { return mode; }
    // 0 after reset, 1 pedal down, 2 pedal up.
    void setPedal(std::int32_t word) { pedal = word; }
    std::int32_t getPedal() const { return pedal; }
    std::uint8_t heldCount(std::int32_t key) const { return key >= 0 && key < 128 ? heldPerKey[key] : 0; }
    std::uint8_t pressCountOf(std::int32_t key) const { return key >= 0 && key < 128 ? pressCount[key] : 0; }
    const List& events() const { return eventList; }
    const List& held() const { return heldList; }
    std::uint32_t getLastTimeSlice() const { return lastTimeSlice; }
    // Event nodes holding a note (key not -1), in list order.
    std::int32_t countEvents() const;

private:
    static void initList(List& list, Node* pool, int count);
    static void clearNode(Node& n);
    static void moveToFront(List& list, Node* node);
    static void walkTail(List& list, int limit, const char* message);

    std::int32_t maxVoices = kDefaultMaxVoices;
    std::int32_t mode = 0;
    List heldList;
    List eventList;
    Node heldPool[kHeldNodes];
    Node eventPool[kEventNodes];
    Node spare;
    std::int32_t slots[12][4] = {};
    std::int32_t counters[4] = {};
    std::int32_t busy = 0;
    std::int32_t timeOffset = 0;
    std::int32_t pedal = 0;
    std::uint8_t heldPerKey[128] = {};
    std::uint8_t secondPerKey[128] = {};
    std::uint8_t pressCount[128] = {};
    std::uint32_t lastTimeSlice = 0;
};
