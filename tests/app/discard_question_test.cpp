// With "Ask before leaving an edited patch: only when the Velorin asks", the "Discard changes?"
// question reaches the user through the message-box seam, only for a modified patch that the
// device asked to confirm, and "No" keeps the patch.
#include "app/editor_component.h"
#include "tests/app/link_test_support.h"

namespace {
class DiscardQuestionTest : public VREEditorLinkTest {
protected:
    // Ready, with one edit propagated (so the patch is modified) when edit is true.
    void ready(bool confirm, bool edit) {
        VRESimOptions options;
        options.confirm_discard = confirm;
        setLeavePolicy(VRELeavePolicy::whenDeviceAsks);
        startEditor(options);
        ASSERT_TRUE(waitReady());
        if (!edit) return;
        const uint8_t volume = editor->currentPatch()->param[0];
        editor->pushTransaction(synth_patch_transaction_t::set_param({0, 0, 0}, uint8_t(volume ^ 1)));
        ASSERT_TRUE(pumpUntil([this] { return editor->getHost().session().isModified(); }, 2000));
    }
};
} // namespace

TEST_F(DiscardQuestionTest, IsAskedOnlyForAModifiedPatchTheDeviceWantsConfirmed) {
    struct Case {
        bool confirm;
        bool edit;
        bool asked;
    };
    for (const Case c : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}}) {
        SCOPED_TRACE(testing::Message() << "confirm " << c.confirm << ", edited " << c.edit);
        questions.clear();
        ready(c.confirm, c.edit);
        editor->bankSelectPatch(3);
        ASSERT_EQ(questions.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(questions[0].title, "Discard changes?");
            EXPECT_EQ(questions[0].message, "Do you want to discard the changes made to the current patch?");
        }
        ASSERT_TRUE(waitReady());
        EXPECT_EQ(editor->currentPatchNumber(), 3);
        editor->stop();
    }
}

TEST_F(DiscardQuestionTest, NoKeepsTheEditedPatch) {
    ready(true, true);
    const synth_patch_t edited = *editor->currentPatch();
    questionAnswer = false;
    editor->bankSelectPatch(3);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_TRUE(editor->getHost().session().isReady());
    EXPECT_EQ(editor->currentPatchNumber(), 0);
    EXPECT_TRUE(editor->getHost().session().isModified());
    EXPECT_EQ(std::memcmp(edited.param, editor->currentPatch()->param, synth_patch_param_size), 0);
    EXPECT_TRUE(editor->getHost().session().canUndo());
}
