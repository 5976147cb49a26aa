/*
 * Checks how a message's untyped data pointer is read as a typed one, with the message kind
 * deciding which types are allowed. An allowed read returns the same pointer; a refused one
 * returns null and logs the kind and the type asked for. Null data also returns null, but without
 * a log line.
 */
#include "guibase/AM_MessagePayload.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>

namespace payload_test {

struct Read {
    std::int32_t kind;
    const char* what;
    bool asText, asInt, asFile, asBool;
};

// Kinds and what each may be read as (several receivers share kind 1).
const Read kReads[] = {
    {67, "text input ended", true, false, false, false},
    {1, "user value or users", false, true, false, false},
    {39, "write lines", false, false, true, false},
    {100, "is shown", false, false, false, true},
    {5000, "no such kind", false, false, false, false},
};

} // namespace payload_test

TEST(AM_MessagePayload, ReadsOnlyTheTypesTheTableListsForAKind) {
    char text[] = "Layer 2";
    std::int32_t number = 3;
    bool flag = false;
    // The results are only compared with null and never dereferenced, so a text may stand in as
    // the data for the FILE read.
    for (const payload_test::Read& r : payload_test::kReads) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(AM_messagePayload<const char>(r.kind, text) != nullptr, r.asText);
        EXPECT_EQ(AM_messagePayload<std::int32_t>(r.kind, &number) != nullptr, r.asInt);
        EXPECT_EQ(AM_messagePayload<std::FILE>(r.kind, text) != nullptr, r.asFile);
        EXPECT_EQ(AM_messagePayload<bool>(r.kind, &flag) != nullptr, r.asBool);
    }
    EXPECT_EQ(AM_messagePayload<const char>(67, text), text);
    EXPECT_EQ(AM_messagePayload<std::int32_t>(1, &number), &number);
}

TEST(AM_MessagePayload, WrongTypeIsRefusedAndLoggedNotCast) {
    ktest::LogCapture log;
    std::int32_t number = 7;
    // Kind 67 carries a text: an AM_Colour read of it is refused.
    EXPECT_EQ(AM_messagePayload<AM_Colour>(67, &number), nullptr);
    EXPECT_TRUE(log.contains("message 67 carries no payload of type colour")) << log.joined();
    EXPECT_EQ(log.messages(), 1);
}

TEST(AM_MessagePayload, NoDataIsNoPayloadWithoutALogLine) {
    ktest::LogCapture log;
    EXPECT_EQ(AM_messagePayload<const char>(67, nullptr), nullptr);
    // Colour is also the wrong type for kind 67, yet nothing is logged: missing data takes
    // precedence over the type mismatch.
    EXPECT_EQ(AM_messagePayload<AM_Colour>(67, nullptr), nullptr);
    EXPECT_EQ(log.messages(), 0);
}
