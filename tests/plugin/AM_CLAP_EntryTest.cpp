// The CLAP entry and its factories, reached through clap_entry as a host reaches them.
#include "ClapTestHost.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Goes through clap_entry as a host would: start the entry, fetch a factory by its id, then ask it
// for descriptors, converters or instances and compare what comes back. EntryScope keeps init and
// deinit paired even when an ASSERT leaves a test early, and cannot be copied, since a copy would
// add a deinit without an init. Pointers obtained from the entry are used only while a scope or a
// TestHost lives. ChunkedStreams stands in for the host's streams in the state copy, taking less
// per write than it is offered.
struct EntryScope {
    EntryScope() { clap_entry.init("/plugins/Korvane.clap"); }
    ~EntryScope() { clap_entry.deinit(); }
    EntryScope(const EntryScope&) = delete;
    EntryScope& operator=(const EntryScope&) = delete;
};

// A stream over bytes that hands out at most limit bytes per call and records the call sizes.
struct ChunkedStreams {
    std::string source;
    // Stays at or below source.size(), because each read is cut to what remains; the unsigned
    // subtraction in the read callback therefore cannot wrap.
    std::size_t at = 0;
    std::string sink;
    std::vector<std::uint64_t> reads;
    // Caps writes only; a read gets as much as was asked for while bytes remain. A piece of 16384
    // bytes thus needs four writes, 5000 three times and then 1384, so the copy must go on after a
    // short write.
    std::size_t writeLimit = 5000;
    // The callback is a plain C function pointer, so the lambda captures nothing and finds its
    // object through ctx. ctx holds this object's address: a copy of the struct would still read
    // from and write to the original.
    clap_istream_t in{this, [](const clap_istream_t* s, void* buffer, std::uint64_t size) -> std::int64_t {
                          auto* self = static_cast<ChunkedStreams*>(s->ctx);
                          self->reads.push_back(size);
                          // Once the source is used up this gives 0, which a CLAP reader takes as
                          // the end of the stream.
                          const std::size_t n = std::min<std::size_t>(size, self->source.size() - self->at);
                          std::memcpy(buffer, self->source.data() + self->at, n);
                          self->at += n;
                          return static_cast<std::int64_t>(n);
                      }};
    clap_ostream_t out{this,
                       [](const clap_ostream_t* s, const void* buffer, std::uint64_t size) -> std::int64_t {
                           auto* self = static_cast<ChunkedStreams*>(s->ctx);
                           const std::size_t n = std::min<std::size_t>(size, self->writeLimit);
                           self->sink.append(static_cast<const char*>(buffer), n);
                           return static_cast<std::int64_t>(n);
                       }};
};

} // namespace

TEST(AM_CLAP_Entry, AnswersTwoFactoriesAndNoOther) {
    EntryScope entry;
    EXPECT_EQ(clap_entry.clap_version.major, 1u);
    EXPECT_EQ(clap_entry.clap_version.minor, 1u);
    EXPECT_EQ(clap_entry.clap_version.revision, 1u);
    const void* plugins = clap_entry.get_factory("clap.plugin-factory");
    const void* converters = clap_entry.get_factory("clap.vst2-converter-factory/draft0");
    EXPECT_NE(plugins, nullptr);
    EXPECT_NE(converters, nullptr);
    EXPECT_NE(plugins, converters);
    // A cut-off id, one with a suffix and one in capitals must all miss: the match is on the whole
    // text and minds case.
    for (const char* other : {"clap.vst2-converter", "clap.plugin-factory/2", "", "CLAP.PLUGIN-FACTORY"})
        EXPECT_EQ(clap_entry.get_factory(other), nullptr) << other;
}

TEST(AM_CLAP_Entry, DescribesTheProduct) {
    EntryScope entry;
    const auto* factory = ctest::TestHost::factory();
    ASSERT_EQ(factory->get_plugin_count(factory), 1u);
    // Index 1 is the first one past the count of 1, so it must yield null and not a stray pointer.
    EXPECT_EQ(factory->get_plugin_descriptor(factory, 1), nullptr);
    const clap_plugin_descriptor_t* d = factory->get_plugin_descriptor(factory, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->id, "com.tavr.Korvane");
    EXPECT_STREQ(d->name, "Korvane");
    EXPECT_STREQ(d->vendor, "tavr");
    EXPECT_STREQ(d->version, "1.1.2");
    EXPECT_EQ(d->clap_version.major, 1u);
    for (const char* text : {d->url, d->manual_url, d->support_url, d->description}) {
        ASSERT_NE(text, nullptr);
        EXPECT_GT(std::strlen(text), 0u);
    }
    std::vector<std::string> features;
    // The feature list carries no count; a null pointer ends it.
    for (const char* const* f = d->features; *f != nullptr; ++f)
        features.push_back(*f);
    EXPECT_EQ(features, (std::vector<std::string>{"instrument", "synthesizer", "digital", "fm", "pm",
                                                  "modular", "polyphonic"}));
    const auto* converters = static_cast<const clap_vst2_converter_factory_t*>(
        clap_entry.get_factory(CLAP_VST2_CONVERTER_FACTORY_ID));
    ASSERT_EQ(converters->count(converters), 1u);
    EXPECT_EQ(converters->get(converters, 1), nullptr);
    const clap_vst2_converter_t* c = converters->get(converters, 0);
    // EXPECT_STREQ compares the text, while the EXPECT_NE after it compares the two addresses.
    EXPECT_STREQ(c->clap_plugin_id, d->id);
    EXPECT_NE(c->clap_plugin_id, d->id);       // a text of its own
    EXPECT_EQ(c->vst2_plugin_id, 0x54705134u); // "TpQ4"
    EXPECT_STREQ(c->vst2_plugin_name, "Korvane");
    clap_id id = 0;
    double value = 0.0;
    // Ids and values pass through unchanged. Both outputs start at 0, so 42 and 0.25 can only come
    // from the call; the -3.5 further down lies outside 0 to 1 and shows that plain values are not
    // clamped.
    EXPECT_TRUE(c->convert_normalized_value(c, 42, 0.25, &id, &value));
    EXPECT_EQ(id, 42u);
    EXPECT_EQ(value, 0.25);
    EXPECT_TRUE(c->convert_plain_value(c, 7, -3.5, &id, &value));
    EXPECT_EQ(id, 7u);
    EXPECT_EQ(value, -3.5);
}

TEST(AM_CLAP_Entry, CreatesOnlyTheExactIdAndLogsWhyNot) {
    ktest::LogCapture log;
    ctest::TestHost host;
    const auto* factory = ctest::TestHost::factory();
    const struct {
        const char* id;
        bool created;
        const char* line; // nullptr: no line
    } cases[] = {
        {"com.tavr.Korvane", true, nullptr},
        {"com.tavr.korvane", false, "com.tavr.korvane not found within /tests/Korvane.clap"},
        {"com.tavr.KORVANE", false, "com.tavr.KORVANE not found within /tests/Korvane.clap"},
        {"com.tavr.Korvane2", false, "com.tavr.Korvane2 not found within"},
        {"com.other.Korvane", false, nullptr},
        {"Korvane", false, nullptr},
    };
    for (const auto& c : cases) {
        // Cleared for each case, or a line left by an earlier refusal could satisfy or spoil the
        // next check.
        log.clear();
        const clap_plugin_t* p = factory->create_plugin(factory, &host.record, c.id);
        EXPECT_EQ(p != nullptr, c.created) << c.id;
        if (p != nullptr) {
            EXPECT_STREQ(p->desc->id, "com.tavr.Korvane");
            // An instance that was created but never initialised must still be destroyed by its
            // owner, here the test.
            p->destroy(p);
        }
        if (c.line != nullptr) {
            EXPECT_TRUE(log.contains(c.line)) << c.id << "\n" << log.joined();
        } else {
            EXPECT_FALSE(log.contains("not found within")) << c.id;
        }
    }
}

TEST(AM_CLAP_Entry, ADevelopmentVersionHostIsRefused) {
    ktest::LogCapture log;
    // CLAP treats versions below 1.0.0 as development versions, compatible with nothing. The 1.1.1
    // in the expected line is the CLAP version, not the product's own 1.1.2.
    ctest::TestHost host("OldHost", {0, 9, 3});
    EXPECT_EQ(host.create(), nullptr);
    EXPECT_TRUE(log.contains("com.tavr.Korvane is incompatible with OldHost due to incompatible versions: "
                             "plugin:1.1.1 vs host:0.9.3"))
        << log.joined();
}

TEST(AM_CLAP_Entry, InitIsCountedSoASecondInitKeepsLivePluginsDescriptors) {
    EntryScope first;
    const auto* factory = ctest::TestHost::factory();
    const clap_plugin_descriptor_t* d = factory->get_plugin_descriptor(factory, 0);
    const char* id = d->id;
    {
        EntryScope second; // a second host in the process
        // Compares addresses, not text: tables built anew could hold the same words elsewhere and
        // leave the pointers kept by the first host dangling.
        EXPECT_EQ(factory->get_plugin_descriptor(factory, 0), d);
        EXPECT_EQ(d->id, id);
    }
    // The second deinit left the first host's tables alone.
    EXPECT_STREQ(d->id, "com.tavr.Korvane");
    EXPECT_EQ(factory->get_plugin_count(factory), 1u);
}

TEST(AM_CLAP_Entry, ConverterCopiesAVst2StateInPiecesOfAtMost16384Bytes) {
    EntryScope entry;
    const auto* converters = static_cast<const clap_vst2_converter_factory_t*>(
        clap_entry.get_factory(CLAP_VST2_CONVERTER_FACTORY_ID));
    const clap_vst2_converter_t* c = converters->get(converters, 0);
    ChunkedStreams s;
    // The bytes run 0, 138, 25 and so on, repeating after 251. As 16384 is no multiple of 251, a
    // piece that is lost, repeated or swapped shows up in the comparison, and the zero bytes would
    // expose a copy that stops at a terminator.
    for (int i = 0; i < 40000; ++i)
        s.source += static_cast<char>((i * 7919) % 251);
    ASSERT_TRUE(c->convert_state(c, &s.in, &s.out));
    EXPECT_EQ(s.sink, s.source);
    // Two reads of at most 16384 bytes reach only 32768, so 40000 bytes need a third; the fourth
    // returns 0.
    ASSERT_EQ(s.reads.size(), 4u); // three with data, one that ends it
    for (std::uint64_t r : s.reads)
        EXPECT_LE(r, 16384u);

    // A stream that fails, or claims more than it could have read, fails the copy.
    clap_istream_t broken{nullptr,
                          [](const clap_istream_t*, void*, std::uint64_t) -> std::int64_t { return -1; }};
    // A negative result is an error and must not be taken for the end of the stream, which is 0.
    EXPECT_FALSE(c->convert_state(c, &broken, &s.out));
    // Claims one byte more than the buffer it was given can hold. Believing it would make the copy
    // write out bytes from past the end of that buffer.
    clap_istream_t liar{nullptr, [](const clap_istream_t*, void*, std::uint64_t size) -> std::int64_t {
                            return static_cast<std::int64_t>(size) + 1;
                        }};
    EXPECT_FALSE(c->convert_state(c, &liar, &s.out));
    ChunkedStreams full;
    full.source = "abc";
    // Accepts nothing and reports no error. A copy that simply retried the remaining bytes would
    // never finish, so a write of 0 has to count as failure.
    clap_ostream_t stuck{nullptr,
                         [](const clap_ostream_t*, const void*, std::uint64_t) -> std::int64_t { return 0; }};
    EXPECT_FALSE(c->convert_state(c, &full.in, &stuck));
}
