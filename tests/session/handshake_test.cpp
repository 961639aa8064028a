// The version handshake against the simulated device, in virtual time.
#include "session/handshake.h"

#include "session/virtual_clock.h"
#include "sim/device.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// The fixture is itself the port the handshake sends through. Requests go from send() to the
// simulated device, its answers come back through the output set in useDevice(), and time moves
// only in run(), so a test decides exactly when a repeat falls due.
class HandshakeTest : public testing::Test, private VRELinkPort {
protected:
    VREVirtualClock clock;
    std::unique_ptr<VRESimDevice> device;
    // Keeps references to the fixture and the clock, so the clock has to be declared above it:
    // members are built in the order of declaration.
    VREHandshake handshake{*this, clock};
    // Counts what the handshake sends, including requests the device loses.
    unsigned requests = 0;
    std::vector<VREHandshakeState> ends;

    void SetUp() override {
        clock.onTimer = [this](VRETimerId id) {
            // The clock reports its timers through this one callback, so the id has to be checked
            // before the handshake is told.
            if (id == VRETimerId::handshake) handshake.timerDidFire();
        };
        handshake.onEnd = [this](VREHandshakeState state) { ends.push_back(state); };
        useDevice(VRESimOptions());
    }

    // Replaces the device, and with it any count of lost requests, so each case starts with fresh
    // faults.
    void useDevice(const VRESimOptions& options) {
        device = std::make_unique<VRESimDevice>(options);
        // The device's messages whole, F0 and F7 taken off, as the ports deliver them.
        device->setOutput([this](const uint8_t* m, unsigned n) {
            // Without the check, n - 2 would wrap round to a huge length for a message shorter
            // than its two framing bytes.
            if (n >= 2) handshake.receive(m + 1, n - 2);
        });
    }

    // Goes a millisecond at a time, clock first: a repeat that falls due reaches the device before
    // the device is given that same millisecond to process.
    void run(uint32_t ms) {
        for (uint32_t i = 0; i < ms; ++i) {
            clock.advance(1);
            device->process(clock.nowMs());
        }
    }

private:
    void send(const uint8_t* message, unsigned size) override {
        ++requests;
        device->receive(message, size, clock.nowMs());
    }
    bool stillExists() override { return true; }
};
} // namespace

TEST_F(HandshakeTest, TheAnswersVersionDecidesAndARepeatCoversALostRequest) {
    struct Case {
        const char* what;
        const char* version;
        unsigned lostRequests;
        VREHandshakeState outcome;
        unsigned requestsSent;
    };
    const Case cases[] = {
        {"answered at once", "1.2.0", 0, VREHandshakeState::matching, 1},
        {"a longer version text that agrees", "1.2.0.7", 0, VREHandshakeState::matching, 1},
        {"another version", "1.2.1", 0, VREHandshakeState::mismatching, 1},
        {"the first request lost", "1.2.0", 1, VREHandshakeState::matching, 2},
        {"three requests lost", "0.9", 3, VREHandshakeState::mismatching, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VRESimOptions options;
        options.faults.version = c.version;
        options.faults.lose_first = c.lostRequests;
        useDevice(options);
        // The cases share one fixture, so what the previous case counted has to go before the next
        // start.
        requests = 0;
        ends.clear();
        handshake.start();
        EXPECT_TRUE(handshake.isWaiting());
        // Just before the repeat that would follow the last lost request, nothing has answered.
        if (c.lostRequests > 0) {
            // With three lost and a period of 500 ms this stops at 1499 ms: the requests at 0, 500
            // and 1000 are gone and the fourth is not yet out.
            run(c.lostRequests * VREHandshake::repeatPeriodMs - 1);
            EXPECT_TRUE(handshake.isWaiting());
            EXPECT_TRUE(ends.empty());
        }
        // In that case this runs on to 1999 ms, past the request at 1500 but short of one at 2000,
        // so a needless repeat cannot hide in the count.
        run(VREHandshake::repeatPeriodMs);
        EXPECT_EQ(handshake.state(), c.outcome);
        ASSERT_EQ(ends.size(), 1u);
        EXPECT_EQ(ends[0], c.outcome);
        // The version is kept for a mismatch too, so it can be shown to the user.
        EXPECT_STREQ(handshake.deviceVersion(), c.version);
        EXPECT_EQ(requests, c.requestsSent);
        EXPECT_FALSE(clock.isTimerRunning(VRETimerId::handshake));
        // Nothing more goes out once it has ended.
        run(2000);
        EXPECT_EQ(requests, c.requestsSent);
        EXPECT_EQ(ends.size(), 1u);
    }
}

TEST_F(HandshakeTest, ASilentDeviceIsAskedEveryHalfSecondUntilTheLimit) {
    device->disappear();
    handshake.start(5000);
    run(4999);
    EXPECT_TRUE(handshake.isWaiting());
    EXPECT_EQ(requests, 10u); // at 0, 500, ..., 4500 ms
    // At 5000 ms both the limit and an eleventh request would fall due; the limit wins and nothing
    // more is sent.
    run(1);
    EXPECT_EQ(handshake.state(), VREHandshakeState::noAnswer);
    EXPECT_EQ(ends, std::vector<VREHandshakeState>{VREHandshakeState::noAnswer});
    EXPECT_EQ(requests, 10u);
    EXPECT_STREQ(handshake.deviceVersion(), "");

    // Without a limit it waits as long as the user lets it.
    ends.clear();
    // Starting again after noAnswer is allowed. A minute is twelve times the limit used above, so
    // a limit left over from the first start would show.
    handshake.start();
    run(60000);
    EXPECT_TRUE(handshake.isWaiting());
    EXPECT_TRUE(ends.empty());
}

TEST_F(HandshakeTest, AnAnswerAfterCancelOrFromAnotherSenderIsNotTaken) {
    struct Case {
        const char* what;
        std::vector<uint8_t> message; // between F0 and F7
    };
    // An answer is the three id bytes, the model, a 0x00 and then the version text. This one is
    // well formed but carries one character more than the text may have.
    std::vector<uint8_t> tooLong = {VREManufacturerId[0], VREManufacturerId[1], VREManufacturerId[2],
                                    remote_handshake_model, 0x00};
    tooLong.insert(tooLong.end(), remote_handshake_version_max + 1, uint8_t('1'));
    const Case cases[] = {
        {"another maker", {0x00, 0x11, 0x22, remote_handshake_model, 0x00, '1', '.', '2', '.', '0'}},
        {"a version text over 64 bytes", tooLong},
        {"no version text",
         {VREManufacturerId[0], VREManufacturerId[1], VREManufacturerId[2], remote_handshake_model, 0x00}},
        {"a live message", {VREManufacturerId[0], VREManufacturerId[1], VREManufacturerId[2], 0x70, 0x01, 0x02}},
    };
    // With the device silent, only the messages handed in below could end the wait.
    device->disappear();
    handshake.start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // False means the message was not taken. The wait must go on as well, since a stray
        // message may come before the real answer.
        EXPECT_FALSE(handshake.receive(c.message.data(), unsigned(c.message.size())));
        EXPECT_TRUE(handshake.isWaiting());
    }
    EXPECT_FALSE(handshake.receive(nullptr, 0));

    // The user cancels while the answer is on its way.
    const uint8_t answer[] = {VREManufacturerId[0],
                              VREManufacturerId[1],
                              VREManufacturerId[2],
                              remote_handshake_model,
                              0x00,
                              '1',
                              '.',
                              '2',
                              '.',
                              '0'};
    handshake.cancel();
    EXPECT_FALSE(clock.isTimerRunning(VRETimerId::handshake));
    // This answer is well formed, so the cancel alone is the reason it is refused.
    EXPECT_FALSE(handshake.receive(answer, sizeof answer));
    EXPECT_EQ(handshake.state(), VREHandshakeState::idle);
    // Cancelling goes back to idle without calling onEnd, so a caller that cancels must not wait
    // for that callback.
    EXPECT_TRUE(ends.empty());
    const unsigned sent = requests;
    // Four repeat periods, enough for a timer left running to send again.
    run(2000);
    EXPECT_EQ(requests, sent);
}
