// The dialogs on their own: the modal holder's replacement, the text input's request with its
// length limits, result and nesting, a forgotten control, and the keys a native dialog takes.
#include "gui/AM_ViewDialogs.h"

#include <gtest/gtest.h>

#include <memory>

// Exercises the dialog state by itself, without a window or a real control. The object owns at
// most one modal holder and keeps one text input request, made of a control, a length limit, a
// buffer and a user value, beside a mode and a nesting count. Requests raise the count and each
// end lowers it, while the mode is opened and closed separately. Controls are stood in for by bare
// addresses, because the tested calls just store and compare them.
class AM_ViewControl;

namespace viewdialogstest {

// Counts destructions in an int owned by the test, so a deletion made through the base class can
// still be observed after the object is gone.
class CountedHolder : public AM_ModalHolder {
public:
    explicit CountedHolder(int* deaths) : deaths(deaths) {}
    ~CountedHolder() override { ++*deaths; }
    int* deaths;
};

AM_ViewControl* fakeControl(int n) {
    // Never dereferenced: the dialogs only keep and compare the pointer.
    static char slots[2];
    // The array is static, so the same n gives the same address on each call and the two fake
    // controls differ. Only 0 and 1 are valid.
    return reinterpret_cast<AM_ViewControl*>(&slots[n]);
}

TEST(AM_ViewDialogs, ANewModalHolderDeletesTheOneBeforeAndClearDeletesTheLast) {
    int deaths = 0;
    AM_ViewDialogs dialogs;
    EXPECT_EQ(dialogs.getModalHolder(), nullptr);
    auto first = std::make_unique<CountedHolder>(&deaths);
    CountedHolder* kept = first.get();
    // Ownership passes to the dialogs, and the returned raw pointer is for use only. It dangles as
    // soon as another holder is set or the holder is cleared.
    EXPECT_EQ(dialogs.setModalHolder(std::move(first)), kept);
    EXPECT_EQ(deaths, 0);
    AM_ModalHolder* second = dialogs.setModalHolder(std::make_unique<CountedHolder>(&deaths));
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(dialogs.getModalHolder(), second);
    dialogs.clearModalHolder();
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(dialogs.getModalHolder(), nullptr);
    {
        // Leaves the scope with a holder still set, so its deletion must come from the destructor.
        AM_ViewDialogs gone;
        gone.setModalHolder(std::make_unique<CountedHolder>(&deaths));
    }
    EXPECT_EQ(deaths, 3) << "the holder goes with the dialogs";
}

TEST(AM_ViewDialogs, TheRequestedLengthStaysWithinOneAndTheLimit) {
    struct Case {
        int32_t asked, kept;
    };
    // A request is held between 1 and 1024: 0 and -5 become 1, and 1025 becomes 1024. The huge
    // last value shows that the limit does not depend on being close to it.
    const Case cases[] = {{-5, 1}, {0, 1}, {1, 1}, {32, 32}, {1024, 1024}, {1025, 1024}, {1 << 30, 1024}};
    for (const Case& c : cases) {
        AM_ViewDialogs dialogs;
        dialogs.requestTextInput(fakeControl(0), c.asked, nullptr, nullptr);
        EXPECT_EQ(dialogs.getTextInputMaxLength(), c.kept) << c.asked;
    }
    AM_ViewDialogs dialogs;
    // The plain setter skips the limits that requestTextInput applies, so a caller using it must
    // choose a sensible length itself.
    dialogs.setTextInputMaxLength(5000);
    EXPECT_EQ(dialogs.getTextInputMaxLength(), 5000) << "the save dialog's value is kept as given";
}

TEST(AM_ViewDialogs, TheInputEndsWithTheBufferOrTheUserValueAndBalancesTheNesting) {
    AM_ViewDialogs dialogs;
    char buffer[16] = "text";
    int userValue = 0;
    EXPECT_TRUE(dialogs.openSingleLine());
    EXPECT_EQ(dialogs.getTextInputMode(), AM_ViewDialogs::kSingleLine);
    EXPECT_FALSE(dialogs.openSingleLine()) << "one input at a time";
    dialogs.requestTextInput(fakeControl(0), 16, buffer, &userValue);
    // Replaces the control, length and buffer of the first request, but still adds to the nesting,
    // so two calls of endTextInput are due.
    dialogs.requestTextInput(fakeControl(1), 8, nullptr, &userValue);
    EXPECT_EQ(dialogs.getTextInputNesting(), 2);
    EXPECT_EQ(dialogs.getTextInputControl(), fakeControl(1)) << "the later request replaces the earlier";
    EXPECT_EQ(dialogs.getTextInputResult(), &userValue) << "without a buffer";
    dialogs.endTextInput();
    // One end lowers the count by one but clears the whole request. The first request is not
    // restored.
    EXPECT_EQ(dialogs.getTextInputNesting(), 1);
    EXPECT_EQ(dialogs.getTextInputControl(), nullptr);
    EXPECT_EQ(dialogs.getTextInputMaxLength(), 0);
    EXPECT_EQ(dialogs.getTextInputResult(), nullptr);
    EXPECT_EQ(dialogs.getTextInputMode(), AM_ViewDialogs::kSingleLine) << "the mode is the caller's to end";

    dialogs.requestTextInput(fakeControl(0), 16, buffer, &userValue);
    EXPECT_EQ(dialogs.getTextInputResult(), buffer) << "the buffer before the user value";
    // The count stands at 2 again here. Three ends take it to 1, 0 and 0, so a surplus call cannot
    // upset the balance of later requests.
    dialogs.endTextInput();
    dialogs.endTextInput();
    dialogs.endTextInput();
    EXPECT_EQ(dialogs.getTextInputNesting(), 0) << "never below none";
}

TEST(AM_ViewDialogs, AForgottenControlLeavesTheRequestWithoutItAndItsBuffer) {
    AM_ViewDialogs dialogs;
    char buffer[8] = {};
    int userValue = 0;
    dialogs.requestTextInput(fakeControl(0), 8, buffer, &userValue);
    // Another control is being forgotten, so the request must stay as it is.
    dialogs.forget(fakeControl(1));
    EXPECT_EQ(dialogs.getTextInputControl(), fakeControl(0));
    EXPECT_EQ(dialogs.getTextInputBuffer(), buffer);
    dialogs.forget(fakeControl(0));
    EXPECT_EQ(dialogs.getTextInputControl(), nullptr);
    EXPECT_EQ(dialogs.getTextInputBuffer(), nullptr);
    // The buffer goes together with its control, and the result falls back to the user value.
    EXPECT_EQ(dialogs.getTextInputResult(), &userValue) << "no freed buffer reaches anyone";
    // Forgetting does not end the input: endTextInput is still due and will lower the count.
    EXPECT_EQ(dialogs.getTextInputNesting(), 1);
}

TEST(AM_ViewDialogs, ReturnAndEscapeEndTheInputOfTheirMode) {
    using Key = AM_ViewDialogs::TextKey;
    struct Case {
        int32_t mode, code;
        Key key;
        int32_t cancelMode; // -1: left as it was
    };
    // Return commits in the two single-line modes and is left alone in the multi-line one. Escape
    // cancels in all three, reporting 0 for single lines and 2 for multi-line. Other keys, and
    // Escape without an open input, are not taken.
    const Case cases[] = {
        {AM_ViewDialogs::kSingleLine, 13, Key::kCommit, -1},
        {AM_ViewDialogs::kSingleLine, 27, Key::kCancel, 0},
        {AM_ViewDialogs::kSingleLineAlt, 13, Key::kCommit, -1},
        {AM_ViewDialogs::kSingleLineAlt, 27, Key::kCancel, 0},
        {AM_ViewDialogs::kMultiLine, 13, Key::kNotTaken, -1},
        {AM_ViewDialogs::kMultiLine, 27, Key::kCancel, 2},
        {AM_ViewDialogs::kSingleLine, 'a', Key::kNotTaken, -1},
        {AM_ViewDialogs::kNoTextInput, 27, Key::kNotTaken, -1},
        {3, 13, Key::kNotTaken, -1},
    };
    for (const Case& c : cases) {
        AM_ViewDialogs dialogs;
        dialogs.setTextInputMode(c.mode);
        // Starts at a value no cancel reports, so a key that leaves the variable untouched can be
        // told from one that writes 0.
        int32_t cancelMode = -1;
        EXPECT_EQ(dialogs.textInputKey(c.code, cancelMode), c.key) << "mode " << c.mode << " key " << c.code;
        EXPECT_EQ(cancelMode, c.cancelMode) << "mode " << c.mode << " key " << c.code;
    }
}

} // namespace viewdialogstest
