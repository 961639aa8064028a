/*
 * Feeds a screen_assembler with heatshrink-compressed frames cut into packets, and checks both the
 * result of each packet and the image left behind. A test builds a raw image or a change list,
 * runs it through compress and packets, then passes the pieces to send in order. The first byte of
 * a packet holds flags: 0x01 begins a frame, 0x02 ends it and 0x04 marks a full image rather than
 * a change list. The assembler keeps its image and any open frame between calls, so packet order
 * matters, and a dropped frame must leave the shown image as it was.
 */
#include "link/heatshrink.h"
#include "link/screen_assembler.h"
#include "link/snapshot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using bytes = std::vector<uint8_t>;

bytes compress(const bytes& in) {
    // Twice the input plus 64 bytes leaves room for input that grows when encoded. The encoder
    // runs before resize does, so it still sees the whole buffer, which is then cut to the
    // returned length.
    bytes out(in.size() * 2 + 64);
    bool complete = false;
    out.resize(heatshrink_encode(in.data(), unsigned(in.size()), out.data(), unsigned(out.size()), &complete));
    // A truncated stream would get a frame dropped for the wrong reason, so an incomplete encode
    // is reported here.
    EXPECT_TRUE(complete);
    return out;
}

// A screen with a recognisable pattern in every byte.
bytes pattern_screen(uint8_t seed) {
    bytes s(screen_image_size);
    // Two different seeds give images that differ in every byte, since each position is XORed with
    // the same value in both. A blend of two frames can't pass for either one. With seed 1, byte 8
    // is 57 ^ 1 = 56.
    for (unsigned i = 0; i < s.size(); ++i) s[i] = uint8_t((i * 7 + seed) ^ (i >> 3));
    return s;
}

// Splits compressed data into packets with the given flags, in pieces of roughly equal size.
std::vector<bytes> packets(const bytes& data, const std::vector<uint8_t>& flags) {
    std::vector<bytes> out;
    const size_t n = flags.size();
    size_t at = 0;
    for (size_t i = 0; i < n; ++i) {
        // A piece starts where the one before ended, so rounding loses nothing: 100 bytes in three
        // packets are cut at 33 and 66, giving 33, 33 and 34 bytes.
        const size_t end = i + 1 == n ? data.size() : data.size() * (i + 1) / n;
        // Braces make a vector with one element, the flag byte. Parentheses would make a vector of
        // that many zeros.
        bytes p{flags[i]};
        p.insert(p.end(), data.begin() + long(at), data.begin() + long(end));
        out.push_back(p);
        at = end;
    }
    return out;
}

screen_assembler::result send(screen_assembler& a, const bytes& p) { return a.process(p.data(), unsigned(p.size())); }

bytes screen_of(const screen_assembler& a) { return bytes(a.screen, a.screen + screen_image_size); }

// GoogleTest builds a new fixture for each test, so no image or open frame carries over from one
// test to the next.
class ScreenAssembler : public testing::Test {
protected:
    std::unique_ptr<screen_assembler> a = std::make_unique<screen_assembler>();
};

TEST_F(ScreenAssembler, FullFrameInOnePacket) {
    const bytes screen = pattern_screen(1);
    const auto p = packets(compress(screen), {0x07});
    EXPECT_EQ(send(*a, p[0]), screen_assembler::updated);
    EXPECT_EQ(screen_of(*a), screen);
    // The same frame again leaves the image as it is: nothing to repaint.
    EXPECT_EQ(send(*a, p[0]), screen_assembler::unchanged);
}

TEST_F(ScreenAssembler, FrameOverThreePacketsDecodesAtTheLast) {
    const bytes screen = pattern_screen(2);
    // Only the first packet has the full flag; the last is a bare 0x02, exactly as for a change
    // list. The kind of frame must therefore be remembered from its first packet.
    const auto p = packets(compress(screen), {0x05, 0x00, 0x02});
    EXPECT_EQ(send(*a, p[0]), screen_assembler::pending);
    EXPECT_EQ(send(*a, p[1]), screen_assembler::pending);
    // The image is still all zero here: collected data must not show before the frame is complete.
    EXPECT_EQ(screen_of(*a), bytes(screen_image_size, 0));
    EXPECT_EQ(send(*a, p[2]), screen_assembler::updated);
    EXPECT_EQ(screen_of(*a), screen);
}

TEST_F(ScreenAssembler, ANewFirstPacketAbandonsAnUnfinishedFrame) {
    const bytes lost = pattern_screen(5);
    const bytes shown = pattern_screen(6);
    const auto unfinished = packets(compress(lost), {0x05, 0x00, 0x02});
    EXPECT_EQ(send(*a, unfinished[0]), screen_assembler::pending);
    // The open frame's bytes must be thrown away here. Left in front of the new data, they would
    // spoil its decoding.
    EXPECT_EQ(send(*a, packets(compress(shown), {0x07})[0]), screen_assembler::updated);
    EXPECT_EQ(screen_of(*a), shown);
    // The rest of the abandoned frame finds no frame to join.
    EXPECT_EQ(send(*a, unfinished[1]), screen_assembler::dropped);
    EXPECT_EQ(send(*a, unfinished[2]), screen_assembler::dropped);
    EXPECT_EQ(screen_of(*a), shown);
}

TEST_F(ScreenAssembler, ChangeListAppliesToTheKeptImage) {
    const bytes before = pattern_screen(3);
    bytes after = before;
    // The three changes cover the first byte, one in the middle and the last byte of the image, so
    // an offset slip at either end shows up.
    after[0] ^= 0xFF;
    after[600] = 0x5A;
    after[1055] = 0x01;
    bytes list(diffstream_bound(screen_image_size));
    list.resize(diffstream_write(before.data(), after.data(), screen_image_size, list.data(), unsigned(list.size())));

    send(*a, packets(compress(before), {0x07})[0]);
    const auto p = packets(compress(list), {0x01, 0x02}); // no full flag: a change list
    EXPECT_EQ(send(*a, p[0]), screen_assembler::pending);
    EXPECT_EQ(send(*a, p[1]), screen_assembler::updated);
    EXPECT_EQ(screen_of(*a), after);
}

TEST_F(ScreenAssembler, DropsWhatWouldDrawGarbage) {
    const bytes first = pattern_screen(4);
    const bytes other = pattern_screen(9);
    const bytes shortScreen(first.begin(), first.begin() + 1000);
    bytes longScreen = first;
    longScreen.resize(1100, 0x33);

    // In the overflow case each packet loses one byte to its flags: 2000 data bytes are taken, and
    // the next 1199 no longer fit. The closing packet is then dropped too, because its frame is
    // gone.
    const struct Case {
        const char* what;
        std::vector<bytes> sequence; // after the first frame has been shown
        std::vector<screen_assembler::result> results;
    } cases[] = {
        {"a middle packet with no frame begun is not appended to the previous frame",
         {packets(compress(other), {0x05, 0x00, 0x02})[1]},
         {screen_assembler::dropped}},
        {"nor is a last packet with no frame begun",
         {packets(compress(other), {0x05, 0x02})[1]},
         {screen_assembler::dropped}},
        {"the rest of a frame whose first packet was lost",
         [&] {
             // Packet 0 is cut but left out of the sequence, as if it had been lost on the way.
             auto p = packets(compress(other), {0x05, 0x00, 0x00, 0x02});
             return std::vector<bytes>{p[1], p[2], p[3]};
         }(),
         {screen_assembler::dropped, screen_assembler::dropped, screen_assembler::dropped}},
        {"a full frame that decodes short", packets(compress(shortScreen), {0x07}), {screen_assembler::dropped}},
        {"a full frame that decodes long", packets(compress(longScreen), {0x07}), {screen_assembler::dropped}},
        {"a packet that overflows the buffer abandons its frame",
         {bytes(2001, 0x01), bytes(1200, 0x00), bytes{0x02, 0x00}},
         {screen_assembler::pending, screen_assembler::dropped, screen_assembler::dropped}},
        {"packets too short to carry data",
         {bytes{}, bytes{0x07}},
         {screen_assembler::ignored, screen_assembler::ignored}},
    };
    for (const Case& c : cases) {
        // Without the reset, a case would inherit the image and any open frame of the one before.
        a->reset();
        ASSERT_EQ(send(*a, packets(compress(first), {0x07})[0]), screen_assembler::updated);
        for (size_t i = 0; i < c.sequence.size(); ++i) EXPECT_EQ(send(*a, c.sequence[i]), c.results[i]) << c.what << i;
        EXPECT_EQ(screen_of(*a), first) << c.what;
        // The next whole frame is taken as usual.
        EXPECT_EQ(send(*a, packets(compress(other), {0x07})[0]), screen_assembler::updated) << c.what;
    }
}

TEST_F(ScreenAssembler, ChangeListNeverWritesPastTheScreen) {
    struct Guarded {
        screen_assembler a;
        uint8_t guard[2048];
    };
    auto g = std::make_unique<Guarded>();
    // Only the guard is filled; the assembler in front of it keeps its constructed state.
    std::memset(g->guard, 0xEE, sizeof g->guard);
    // Runs to 1050, then one straddling the end, then skips far past it and writes again.
    bytes list;
    // Four empty runs skip 4 * 255 = 1020 bytes, and the next skip of 30 reaches 1050. The run of
    // ten then covers 1050 to 1059, of which the first six bytes lie inside the image.
    for (int i = 0; i < 4; ++i) list.insert(list.end(), {255, 0});
    list.insert(list.end(), {30, 10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    // Far enough to land past everything the assembler holds.
    for (int i = 0; i < 30; ++i) list.insert(list.end(), {255, 0});
    list.insert(list.end(), {0, 200});
    list.insert(list.end(), 200, 0x77);
    // Flags 0x03 make this a whole change list in one packet. The result is still updated, because
    // the six bytes inside the screen did change.
    EXPECT_EQ(send(g->a, packets(compress(list), {0x03})[0]), screen_assembler::updated);
    for (uint8_t b : g->guard) ASSERT_EQ(b, 0xEE);
    EXPECT_EQ(g->a.screen[1050], 1);
    EXPECT_EQ(g->a.screen[1055], 6);
}

TEST_F(ScreenAssembler, PixelsFollowTheColumnRule) {
    // The image is 8 pages of 132 columns, at index page * 132 + column. Display x is column - 2
    // and y is page * 8 + bit, so page 1, column 5, bit 3 gives (3, 11).
    bytes screen(screen_image_size, 0);
    screen[0] = 0xFF;             // column 0 of page 0: hidden
    screen[1] = 0xFF;             // column 1: hidden
    screen[2] = 0x01;             // display (0, 0)
    screen[131] = 0xFF;           // column 131: hidden
    screen[1 * 132 + 5] = 0x08;   // page 1, column 5, bit 3: display (3, 11)
    screen[7 * 132 + 129] = 0x80; // last visible column, bottom row: (127, 63)
    send(*a, packets(compress(screen), {0x07})[0]);
    // Counting the whole display catches hidden columns that leak in at any place: the three
    // hidden bytes set above hold 24 lit bits.
    unsigned lit = 0;
    for (unsigned y = 0; y < screen_height; ++y)
        for (unsigned x = 0; x < screen_width; ++x) lit += a->pixel(x, y) ? 1 : 0;
    EXPECT_EQ(lit, 3u);
    EXPECT_TRUE(a->pixel(0, 0));
    EXPECT_TRUE(a->pixel(3, 11));
    EXPECT_TRUE(a->pixel(127, 63));
    // Coordinates just outside the display must read as unlit: x = 128 would fall on hidden column
    // 130, and y = 64 on a ninth page past the image.
    EXPECT_FALSE(a->pixel(128, 0));
    EXPECT_FALSE(a->pixel(0, 64));
}

} // namespace
