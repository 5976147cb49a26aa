/*
 * Checks the byte form of a ControlEvent and how one is made from an AM_MidiEvent. Writing appends
 * a 12-byte record: the marker word 864, the control and the bits of the value. Reading takes that
 * record or an 8-byte one without the marker, and tells the caller how many bytes it used so that
 * the next read can start there. The channel is in neither form, so a reader keeps the one it had.
 * The last test runs both event types through one stream by way of their shared base.
 */
#include "voices/ControlEvent.h"

#include "engine/AM_MidiEvent.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Built with push_back rather than from a C string, so the many zero bytes in a record are kept
// instead of ending the text.
std::string controlBytes(std::initializer_list<unsigned> values) {
    std::string s;
    for (unsigned v : values)
        s.push_back(static_cast<char>(v));
    return s;
}

// Shifting puts the low byte first whatever the host's byte order: 864 is 0x360 and becomes 60 03
// 00 00.
std::string controlWords(std::initializer_list<std::uint32_t> words) {
    std::string s;
    for (std::uint32_t w : words)
        for (int b = 0; b < 4; ++b)
            s.push_back(static_cast<char>((w >> (8 * b)) & 0xFF));
    return s;
}

// Comparing bits is stricter than comparing floats: 0.0f == -0.0f holds, yet their bits differ.
std::uint32_t controlBits(float f) {
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    return v;
}

} // namespace

TEST(ControlEvent, WritesMarkerControlAndValueBitsAsThreeLittleEndianWords) {
    struct Case {
        ControlEvent event;
        std::string bytes;
    };
    // 0.5f has the bits 0x3F000000 and so ends in 3F, -1.0f is 0xBF800000, control -1 is four FF
    // bytes, and 1164 is 0x48C, stored as 8C 04 00 00.
    const Case cases[] = {
        {ControlEvent(5, 7, 0.5f), controlBytes({0x60, 0x03, 0, 0, 0x07, 0, 0, 0, 0, 0, 0, 0x3F})},
        {ControlEvent(0, -1, -1.0f),
         controlBytes({0x60, 0x03, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0x80, 0xBF})},
        {ControlEvent(15, 1164, 0.0f), controlBytes({0x60, 0x03, 0, 0, 0x8C, 0x04, 0, 0, 0, 0, 0, 0})},
    };
    for (const Case& c : cases) {
        std::string out = "xy"; // serialize appends
        c.event.serialize(out);
        EXPECT_EQ(out, "xy" + c.bytes) << c.event.control;
        EXPECT_EQ(c.event.getSerializedSize(), 12);
    }
    // Records differing only in channel store the same bytes.
    std::string a, b;
    ControlEvent(1, 64, 0.25f).serialize(a);
    ControlEvent(9, 64, 0.25f).serialize(b);
    EXPECT_EQ(a, b);
}

TEST(ControlEvent, ReadsBackControlAndValueAndKeepsItsChannel) {
    const ControlEvent written[] = {ControlEvent(3, 0, 0.0f), ControlEvent(3, -1, -0.75f),
                                    ControlEvent(3, 127, 1.0f), ControlEvent(3, 1164, 3.0e-5f),
                                    ControlEvent(3, 1, -123456.5f)};
    std::string stream;
    for (const ControlEvent& e : written)
        e.serialize(stream);
    std::size_t at = 0;
    for (const ControlEvent& e : written) {
        // None of these start values occurs in the written records, so a control or value that
        // deserialize failed to set would show up below.
        ControlEvent back(11, 99, 9.0f);
        std::size_t used = 0;
        // A failed read must end the test here, since the following offsets depend on the count it
        // reports.
        ASSERT_TRUE(back.deserialize(stream.data() + at, stream.size() - at, used));
        EXPECT_EQ(used, 12u);
        EXPECT_EQ(back.control, e.control);
        EXPECT_EQ(controlBits(back.value), controlBits(e.value));
        EXPECT_EQ(back.channel, 11); // not stored, so not read
        at += used;
    }
    EXPECT_EQ(at, stream.size());
}

TEST(ControlEvent, RecordWithoutMarkerStartsWithTheControl) {
    struct Case {
        std::uint32_t first;
        float value;
    };
    // 865 is one above the marker and must still be read as a control, so nothing but an exact 864
    // announces the longer form. 0xFFFFFFFF comes back as control -1.
    const Case cases[] = {{5, 0.25f}, {0, 1.0f}, {0xFFFFFFFFu, -1.0f}, {1164, 0.5f}, {865, 2.0f}};
    for (const Case& c : cases) {
        // The extra word makes 12 bytes available, enough for the longer form, yet the reader must
        // stop after 8 because the first word isn't the marker.
        const std::string data = controlWords({c.first, controlBits(c.value), 0xDEADBEEFu});
        ControlEvent back;
        std::size_t used = 0;
        ASSERT_TRUE(back.deserialize(data.data(), data.size(), used)) << c.first;
        EXPECT_EQ(used, 8u);
        EXPECT_EQ(back.control, static_cast<std::int32_t>(c.first));
        EXPECT_EQ(back.value, c.value);
    }
    // Eight bytes suffice for such a record.
    const std::string exact = controlWords({5, controlBits(0.25f)});
    ControlEvent back;
    std::size_t used = 0;
    ASSERT_TRUE(back.deserialize(exact.data(), exact.size(), used));
    EXPECT_EQ(back.control, 5);
    EXPECT_EQ(back.value, 0.25f);
}

TEST(ControlEvent, ShortBufferIsRefusedAndChangesNothing) {
    const std::string marked = controlWords({864, 7, controlBits(0.5f)});
    const std::string plain = controlWords({7, controlBits(0.5f)});
    struct Case {
        const std::string* data;
        std::size_t size;
    };
    std::vector<Case> cases;
    // Sizes 8 to 11 are the telling ones: they would hold a record without marker, but once the
    // first word is 864 all 12 bytes are required.
    for (std::size_t n = 0; n < 12; ++n)
        cases.push_back({&marked, n});
    for (std::size_t n = 0; n < 8; ++n)
        cases.push_back({&plain, n});
    for (const Case& c : cases) {
        ControlEvent e(4, 33, 0.125f);
        // Starts at 77 so that the zero expected below has to be written by the refused call
        // itself.
        std::size_t used = 77;
        // The string behind the pointer holds the full record, so a reader that ignored the size
        // would succeed here instead of returning false.
        EXPECT_FALSE(e.deserialize(c.data->data(), c.size, used)) << c.size;
        EXPECT_EQ(used, 0u);
        EXPECT_EQ(e.channel, 4);
        EXPECT_EQ(e.control, 33);
        EXPECT_EQ(e.value, 0.125f);
    }
    ControlEvent e(4, 33, 0.125f);
    std::size_t used = 0;
    // The size alone would be enough for a full record, so the refusal comes from the null
    // pointer.
    EXPECT_FALSE(e.deserialize(nullptr, 12, used));
    EXPECT_EQ(e.control, 33);
}

TEST(ControlEvent, FromMidiEventMapsControllerLikeTypesAndRefusesOthers) {
    using namespace AM_MidiEventType;
    struct Case {
        AM_MidiEvent event;
        std::int32_t channel, control;
        float value;
    };
    // Pressure maps to 1100 plus the truncated field1, so 64.6 gives 1164 and 0.0 gives 1100.
    // Pitch bend becomes control -1 and the mod wheel control 1. The value is field2 unchanged,
    // negative numbers included.
    const Case cases[] = {
        {AM_MidiEvent(kController, 3, 74.0f, 0.5f, 10), 3, 74, 0.5f},
        {AM_MidiEvent(kController, 0, 7.9f, 1.0f, 0), 0, 7, 1.0f}, // controller truncated
        {AM_MidiEvent(kPitchBend, 15, 0.0f, -0.25f, 0), 15, -1, -0.25f},
        {AM_MidiEvent(kModWheel, 2, 0.0f, 0.75f, 0), 2, 1, 0.75f},
        {AM_MidiEvent(kPressure, 1, 64.0f, 0.3f, 0), 1, 1164, 0.3f},
        {AM_MidiEvent(kPressure, 1, 64.6f, 0.3f, 0), 1, 1164, 0.3f},
        {AM_MidiEvent(kPressure, 1, 0.0f, 0.6f, 0), 1, 1100, 0.6f},
    };
    for (const Case& c : cases) {
        ktest::LogCapture log;
        const ControlEvent e = fromMidiEvent(c.event);
        EXPECT_EQ(e.channel, c.channel) << c.event.type;
        EXPECT_EQ(e.control, c.control) << c.event.type;
        EXPECT_EQ(e.value, c.value) << c.event.type;
        EXPECT_EQ(log.messages(), 0);
    }
    // A refused type yields channel -99, control 0 and value 0, with nothing carried over from the
    // event's own 5, 60 and 0.5. The channel is what lets a caller tell this from a real control 0
    // at value 0.
    for (std::int32_t type :
         {kNote, kNoteOff, kAllNotesOff, kSustain, kKeyValue, kKeyInt, kControlA, 42, -3}) {
        ktest::LogCapture log;
        const ControlEvent e = fromMidiEvent(AM_MidiEvent(type, 5, 60.0f, 0.5f, 0));
        EXPECT_EQ(e.channel, -99) << type;
        EXPECT_EQ(e.control, 0) << type;
        EXPECT_EQ(e.value, 0.0f) << type;
        EXPECT_TRUE(
            log.contains("ControlEvent fromMidiEvent(AM_MidiEvent e) bad type: " + std::to_string(type)))
            << log.joined();
    }
}

TEST(AM_Serializable, ControlAndMidiEventsShareOneStream) {
    std::vector<std::unique_ptr<AM_Serializable>> written;
    written.push_back(std::make_unique<ControlEvent>(2, 74, 0.5f));
    written.push_back(std::make_unique<AM_MidiEvent>(AM_MidiEventType::kNote, 1, 60.0f, 100.0f, 17));
    written.push_back(std::make_unique<ControlEvent>(2, -1, -0.5f));
    std::string stream;
    std::size_t total = 0;
    for (const auto& r : written) {
        r->serialize(stream);
        total += static_cast<std::size_t>(r->getSerializedSize());
    }
    // The sizes the records report must add up to what they appended, or code that relies on
    // getSerializedSize would disagree with the stream.
    ASSERT_EQ(stream.size(), total);

    ControlEvent c1, c2;
    AM_MidiEvent m;
    // The caller chooses the type to read, so the readers must stand in the order in which the
    // records were written. Each one gets the whole rest of the stream and has to stop at the end
    // of its own record.
    AM_Serializable* readers[] = {&c1, &m, &c2};
    std::size_t at = 0;
    for (AM_Serializable* r : readers) {
        std::size_t used = 0;
        ASSERT_TRUE(r->deserialize(stream.data() + at, stream.size() - at, used));
        at += used;
    }
    EXPECT_EQ(at, stream.size());
    EXPECT_EQ(c1.control, 74);
    EXPECT_EQ(m.field1, 60.0f);
    EXPECT_EQ(m.timestamp, 17);
    EXPECT_EQ(c2.control, -1);
    EXPECT_EQ(c2.value, -0.5f);
}
