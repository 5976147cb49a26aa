/*
 * Checks the resize policy that a control mixes in: its starting values, setting it by inspector
 * name and text, and the script lines written for it. PolicyOwner joins the policy to the property
 * interface, so records applied through that interface land in the fields the getters read.
 * Writing goes the other way, from the fields through the property list to text.
 */
#include "layout/AM_LayoutResizePolicy.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// A control that carries the policy, listed for the inspector like the controls that mix it in.
class PolicyOwner : public iView_PropertyInterface, public AM_Layout::ResizeSetable {
public:
    using ResizeSetable::ResizeSetable;
    int listProperties(AM_ViewProperty* out, int capacity) override {
        // A smaller array gets nothing rather than part of the set, because describeProperties is
        // given no limit of its own.
        return capacity < kPropertyCount ? 0 : describeProperties(out);
    }
};

std::string writtenLines(PolicyOwner& owner) {
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* stream = open_memstream(&text, &size);
    AM_View_writeGraphicProperty(stream, &owner, "Panel", 3);
    // The stream has to be closed before text and size are read: closing flushes it and settles
    // both. The buffer then belongs to the caller, hence the free.
    std::fclose(stream);
    std::string lines(text, size);
    std::free(text);
    return lines;
}

} // namespace

TEST(AM_LayoutResizeSetable, StartsFixedWithNeutralWeightsOrTheOwnersValues) {
    const AM_Layout::ResizeSetable plain;
    EXPECT_EQ(plain.getResizeTypeH(), AM_Layout::ResizeSetable::kFixed);
    EXPECT_EQ(plain.getResizeTypeV(), AM_Layout::ResizeSetable::kFixed);
    EXPECT_EQ(plain.getWeightH(), 100.0f);
    EXPECT_EQ(plain.getWeightV(), 100.0f);
    const AM_Layout::ResizeSetable own(1, 0, 50.0f, 300.0f);
    EXPECT_EQ(own.getResizeTypeH(), 1);
    EXPECT_EQ(own.getWeightV(), 300.0f);
}

TEST(AM_LayoutResizeSetable, InspectorRecordsReachTheFields) {
    struct Case {
        const char* name;
        const char* text;
        int typeH, typeV;
        float weightH, weightV;
    };
    const Case cases[] = {
        {"Resize Type H", "Flexible", 1, 0, 100.0f, 100.0f}, {"Resize Type V", "1", 0, 1, 100.0f, 100.0f},
        {"Resize Type V", "7", 0, 0, 100.0f, 100.0f}, // out of range: the default
        {"Weight H", "250", 0, 0, 250.0f, 100.0f},           {"Weight V", "12.5", 0, 0, 100.0f, 12.5f},
    };
    for (const Case& c : cases) {
        // A fresh owner for each case, so the three settings a record does not name must still
        // read 0 or 100.
        PolicyOwner owner;
        EXPECT_TRUE(AM_View_Property::Property_string(&owner, c.name, c.text)) << c.name;
        EXPECT_EQ(owner.getResizeTypeH(), c.typeH) << c.name << " " << c.text;
        EXPECT_EQ(owner.getResizeTypeV(), c.typeV) << c.name << " " << c.text;
        EXPECT_EQ(owner.getWeightH(), c.weightH) << c.name << " " << c.text;
        EXPECT_EQ(owner.getWeightV(), c.weightV) << c.name << " " << c.text;
    }
}

TEST(AM_LayoutResizeSetable, OnlyChangedSettingsAreWrittenBack) {
    PolicyOwner owner;
    EXPECT_EQ(writtenLines(owner), "");
    // Resize Type H and Weight V keep their defaults and must be absent from the text below.
    owner.setResizeTypeV(AM_Layout::ResizeSetable::kFlexible);
    owner.setWeightH(40.0f);
    EXPECT_EQ(writtenLines(owner),
              "\nGR_PROPERTY graphic='Panel' name='Resize Type V' id='3' value='Flexible'"
              "\nGR_PROPERTY graphic='Panel' name='Weight H' id='3' value='40.00'");
}
