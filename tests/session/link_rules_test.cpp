// The link's plain decisions: which payloads are taken in which state, the handshake's
// version check and the default patch name.
#include "session/link_rules.h"

#include "link/remote_protocol.h"

#include <gtest/gtest.h>

#include <string>

#include <cstring>
#include <vector>

namespace {
// A payload with the given code and length and zeros for the rest, for rules that look at no more
// than these two. With size 0 there is no first byte to set.
std::vector<uint8_t> payload(uint8_t code, unsigned size) {
    std::vector<uint8_t> p(size, 0);
    if (size > 0) p[0] = code;
    return p;
}

// Passes the vector on as pointer and length, so the tests can write payloads inline.
VRERemoteAction classify(VRELinkPhase state, const std::vector<uint8_t>& p) {
    return VREClassifyRemotePayload(state, p.data(), unsigned(p.size()));
}

// A handshake answer as the checker gets it: five header bytes, namely the manufacturer's three,
// 0x71 and 0x00, and then the version as text without a terminating 0. The SysEx start and end
// bytes are not part of it.
std::vector<uint8_t> answer(const char* version) {
    std::vector<uint8_t> data = {VREManufacturerId[0], VREManufacturerId[1], VREManufacturerId[2], 0x71, 0x00};
    const std::string text(version);
    data.insert(data.end(), text.begin(), text.end());
    return data;
}
} // namespace

TEST(LinkRulesTest, PayloadsAreTakenOnlyInTheirState) {
    const VRELinkPhase off = VRELinkPhase::disconnected;
    const VRELinkPhase waitingBank = VRELinkPhase::awaitingBank;
    const VRELinkPhase waitingPatch = VRELinkPhase::awaitingPatch;
    const VRELinkPhase ready = VRELinkPhase::ready;
    using A = VRERemoteAction;
    struct Case {
        VRELinkPhase state;
        uint8_t code;
        unsigned size;
        A expected;
    };
    // Sizes are tried on both sides of each limit. A bank has to be exactly 3401 bytes, so 3400
    // and 3402 are ignored; a dump of 979 is taken and one of 978 is not; a chunk needs at least
    // one byte behind its code. The state counts as much as the size: 0x84 is a save in ready, a
    // save from before the change while a patch is awaited, and nothing while the bank is.
    const Case cases[] = {
        {off, 0x81, 3401, A::ignore},
        {off, 0x88, 10, A::ignore},
        {waitingBank, 0x81, 3401, A::bank},
        {waitingBank, 0x81, 3400, A::ignore},
        {waitingBank, 0x81, 3402, A::ignore},
        {waitingBank, 0x82, 979, A::ignore},
        {waitingBank, 0x88, 1, A::screenContents},
        {waitingBank, 0x80, 2, A::chunk},
        {waitingBank, 0x80, 1, A::ignore},
        {waitingBank, 0x83, 1, A::ignore},
        {off, 0x86, 2, A::ignore},
        {waitingBank, 0x86, 2, A::snapshot},
        {waitingPatch, 0x86, 2, A::snapshot},
        {waitingPatch, 0x86, 1, A::ignore},
        {waitingPatch, 0x81, 3401, A::ignore},
        {waitingPatch, 0x82, 979, A::patchDump},
        {waitingPatch, 0x82, 978, A::ignore},
        {waitingPatch, 0x84, 1, A::savedBeforeTheChange},
        {waitingPatch, 0x84, 2, A::savedBeforeTheChange},
        {waitingPatch, 0x84, 17, A::savedBeforeTheChange},
        {waitingBank, 0x84, 17, A::ignore},
        {waitingPatch, 0x00, 3, A::ignore},
        {ready, 0x82, 979, A::ignore},
        {ready, 0x81, 3401, A::ignore},
        {ready, 0x83, 1, A::patchChanged},
        {ready, 0x84, 1, A::saved},
        {ready, 0x84, 17, A::saved},
        {ready, 0x85, 1, A::ignore},
        {ready, 0x86, 1, A::ignore},
        {ready, 0x86, 2, A::snapshot},
        {ready, 0x87, 1, A::ignore},
        {ready, 0x87, 2, A::patchName},
        {ready, 0x89, 962, A::ignore},
        {ready, 0xE0, 1, A::bankOperation},
        {ready, 0xE1, 1, A::ignore},
        {ready, 0xE2, 2, A::bankOperation},
        {ready, 0xE3, 1026, A::bankOperation},
        {ready, 0xE4, 3, A::bankOperation},
        {ready, 0xE5, 3, A::ignore},
        {ready, 0x3F, 3, A::moduleUpdate},
        {ready, 0x00, 2, A::ignore},
        {ready, 0x40, 3, A::ignore},
        {ready, 0x7F, 3, A::ignore},
        // The phases that hold a patch without taking edits take what ready takes.
        {VRELinkPhase::saving, 0x84, 1, A::saved},
        {VRELinkPhase::saving, 0x82, 979, A::ignore},
        {VRELinkPhase::importSaving, 0x83, 1, A::patchChanged},
        {VRELinkPhase::bankOperation, 0xE2, 2, A::bankOperation},
        {VRELinkPhase::bankOperation, 0x3F, 3, A::moduleUpdate},
    };
    // The rows carry no label, so code, size and phase are printed with a failure.
    for (const auto& c : cases)
        EXPECT_EQ(classify(c.state, payload(c.code, c.size)), c.expected)
            << "code " << int(c.code) << " size " << c.size << " phase " << int(c.state);

    // The length must be checked before the first byte is read, since here there is no byte to
    // read.
    EXPECT_EQ(VREClassifyRemotePayload(ready, nullptr, 0), A::ignore);
    const uint8_t code = 0x83;
    // With a length of 1 this same code means patchChanged in ready, so it is the length alone
    // that makes it ignored.
    EXPECT_EQ(VREClassifyRemotePayload(ready, &code, 0), A::ignore);
}

// The byte behind the code is the module index: 63 is the highest taken and 64 the first refused.
// A focus payload without an index is ignored too, as the table above has it.
TEST(LinkRulesTest, FocusNeedsAModuleIndexInRange) {
    const VRELinkPhase ready = VRELinkPhase::ready;
    EXPECT_EQ(classify(ready, {0x85, 63}), VRERemoteAction::focus);
    EXPECT_EQ(classify(ready, {0x85, 64}), VRERemoteAction::ignore);
    EXPECT_EQ(classify(ready, {0x85, 0xFF}), VRERemoteAction::ignore);
}

TEST(LinkRulesTest, VersionMatchesAsFarAsTheAnswerGoes) {
    struct Case {
        const char* version;
        VREHandshakeResult expected;
    };
    // The expectations hold for an editor of version 1.2.0 and have to change with it. Numbers are
    // compared from the left and those the answer leaves out are not held against it: "1.2"
    // matches, while "1.3" fails at the second number. Text behind the third number, as in
    // "1.2.0-beta", is not compared. An empty version is not a mismatch but no answer at all.
    const Case cases[] = {
        {"1.2.0", VREHandshakeResult::matching},    {"1.2", VREHandshakeResult::matching},
        {"1", VREHandshakeResult::matching},        {"1.2.0-beta", VREHandshakeResult::matching},
        {"1.2.1", VREHandshakeResult::mismatching}, {"2.2.0", VREHandshakeResult::mismatching},
        {"1.3", VREHandshakeResult::mismatching},   {"", VREHandshakeResult::notAnAnswer},
    };
    for (const auto& c : cases) {
        const auto data = answer(c.version);
        EXPECT_EQ(VRECheckHandshakeAnswer(data.data(), unsigned(data.size())), c.expected) << c.version;
    }
}

TEST(LinkRulesTest, HandshakeAnswersOfOthersOrTooLongAreNotAnswers) {
    // 64 characters of version are the most an answer may have. A text of that length is still
    // recognised as an answer, and its 64 digits, far too many for an integer, must not end up
    // equal to the editor's 1. With 65 it is no answer.
    const std::string longest(64, '1');
    const auto ok = answer(longest.c_str());
    EXPECT_EQ(VRECheckHandshakeAnswer(ok.data(), unsigned(ok.size())), VREHandshakeResult::mismatching);
    const std::string tooLong(65, '1');
    const auto over = answer(tooLong.c_str());
    EXPECT_EQ(VRECheckHandshakeAnswer(over.data(), unsigned(over.size())), VREHandshakeResult::notAnAnswer);

    // Flips the lowest bit of one header byte at a time, with a version that would match, so each
    // of the five bytes is shown to be checked by itself.
    for (unsigned i = 0; i < 5; ++i) {
        auto wrong = answer("1.2.0");
        wrong[i] ^= 0x01;
        EXPECT_EQ(VRECheckHandshakeAnswer(wrong.data(), unsigned(wrong.size())), VREHandshakeResult::notAnAnswer)
            << "header byte " << i;
    }
    // The live keep-alive and the editor's own request are not answers.
    const uint8_t keepAlive[] = {0x71};
    // The keep-alive is a single byte equal to the fourth of the header, so the length has to be
    // checked before the header is compared.
    EXPECT_EQ(VRECheckHandshakeAnswer(keepAlive, 1), VREHandshakeResult::notAnAnswer);
    // Without a version the answer shrinks to the bare five-byte header, which is the form of the
    // request.
    const auto request = answer("");
    EXPECT_EQ(VRECheckHandshakeAnswer(request.data(), unsigned(request.size())), VREHandshakeResult::notAnAnswer);
}

// A placeholder has to match as a whole: "(random) 2" and the unclosed "(empty" are names like
// others. A null pointer is allowed and is no placeholder.
TEST(LinkRulesTest, PlaceholderNamesGetTheSlotsUserName) {
    EXPECT_TRUE(VREPatchNameIsPlaceholder("(empty)"));
    EXPECT_TRUE(VREPatchNameIsPlaceholder("(random)"));
    EXPECT_FALSE(VREPatchNameIsPlaceholder("(random) 2"));
    EXPECT_FALSE(VREPatchNameIsPlaceholder("(empty"));
    EXPECT_FALSE(VREPatchNameIsPlaceholder(""));
    EXPECT_FALSE(VREPatchNameIsPlaceholder(nullptr));

    // Room for 16 characters and the terminating 0. Slots count from 0 but users see them from 1,
    // so slot 11 becomes "User12" and the last one, 199, "User200".
    char name[17];
    VREDefaultPatchName(11, name);
    EXPECT_STREQ(name, "User12");
    VREDefaultPatchName(199, name);
    EXPECT_STREQ(name, "User200");
    VREDefaultPatchName(0, name);
    EXPECT_STREQ(name, "User1");
}

// A period of 0 means that no snapshots are asked for. Speeds 0 and 1 give a period; 2 turns them
// off, and so do the numbers outside the setting's range tried here, negative ones included.
TEST(LinkRulesTest, SnapshotPeriodFollowsTheSpeed) {
    EXPECT_EQ(VRESnapshotPeriodMs(0), 30);
    EXPECT_EQ(VRESnapshotPeriodMs(1), 100);
    EXPECT_EQ(VRESnapshotPeriodMs(2), 0);
    EXPECT_EQ(VRESnapshotPeriodMs(5), 0);
    EXPECT_EQ(VRESnapshotPeriodMs(-1), 0);
}

TEST(LinkRulesTest, LeavingAnEditedPatchAsksAsTheSettingSays) {
    using P = VRELeavePolicy;
    using Q = VRELeaveQuestion;
    struct Case {
        P policy;
        bool modified, deviceAsks, saveOnItsWay;
        Q expected;
    };
    // Under the always policy an edited patch brings the question with three answers whether or
    // not the device asks. Under whenDeviceAsks the patch must be modified and the device must
    // ask, and the question is then a plain yes or no. A save on its way silences both, and an
    // unmodified patch is left without a question.
    const Case cases[] = {
        {P::always, true, false, false, Q::saveDiscardCancel},
        {P::always, true, true, false, Q::saveDiscardCancel},
        {P::always, false, true, false, Q::none},
        // A save pressed just before goes out as the patch is left: nothing is lost.
        {P::always, true, false, true, Q::none},
        {P::whenDeviceAsks, true, true, false, Q::discardYesNo},
        {P::whenDeviceAsks, true, false, false, Q::none},
        {P::whenDeviceAsks, false, true, false, Q::none},
        {P::whenDeviceAsks, true, true, true, Q::none},
    };
    for (const Case& c : cases) {
        // Names all four inputs, since the rows have no label of their own to tell which one
        // failed.
        SCOPED_TRACE(testing::Message() << "policy " << int(c.policy) << " modified " << c.modified << " asks "
                                        << c.deviceAsks << " save on its way " << c.saveOnItsWay);
        EXPECT_EQ(VRELeaveQuestionFor(c.policy, c.modified, c.deviceAsks, c.saveOnItsWay), c.expected);
    }
}
