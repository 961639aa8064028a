// The raw MIDI stream's output against a FIFO whose reader stalls: every message the
// peer sees is whole, and the messages write() accepted are exactly those that arrive.
#include "ports/raw_midi_stream.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A message of size bytes: F0, the sequence number in two data bytes, a pattern that
// depends on both, F7.
Bytes message(unsigned seq, unsigned size) {
    Bytes m(size);
    m[0] = 0xF0;
    m[1] = uint8_t(seq & 0x7F);
    m[2] = uint8_t((seq >> 7) & 0x7F);
    for (unsigned i = 3; i + 1 < size; ++i) m[i] = uint8_t((i * 7 + seq) & 0x7F);
    m[size - 1] = 0xF7;
    return m;
}

class StalledFifo : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/vre_raw_stream_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
        path = dir + "/pipe";
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        // The reader opens first (an editor's output needs one) and then reads nothing.
        reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0);
        ASSERT_TRUE(stream.openOutput(path));
    }
    void TearDown() override {
        stream.close();
        if (reader >= 0) ::close(reader);
        ::unlink(path.c_str());
        ::rmdir(dir.c_str());
    }

    // Everything the pipe holds now.
    Bytes drain() {
        Bytes out;
        uint8_t buffer[4096];
        while (true) {
            const ssize_t n = ::read(reader, buffer, sizeof buffer);
            if (n > 0)
                out.insert(out.end(), buffer, buffer + n);
            else if (n < 0 && errno == EINTR)
                continue;
            else
                break;
        }
        return out;
    }

    std::string dir, path;
    int reader = -1;
    VRERawMidiStream stream{VRERawMidiStream::End::editor};
};

// Splits the byte stream into messages; a message cut short (an F0 before the F7, or
// bytes outside a message) fails the test.
std::vector<Bytes> split_whole(const Bytes& bytes) {
    std::vector<Bytes> out;
    Bytes current;
    bool inside = false;
    for (uint8_t b : bytes) {
        if (b == 0xF0) {
            EXPECT_FALSE(inside) << "message " << out.size() << " was cut short";
            current.assign(1, b);
            inside = true;
        } else {
            EXPECT_TRUE(inside) << "stray byte after message " << out.size();
            current.push_back(b);
            if (b == 0xF7) {
                out.push_back(current);
                inside = false;
            }
        }
    }
    EXPECT_FALSE(inside) << "the stream ends inside a message";
    return out;
}

TEST_F(StalledFifo, MessagesArriveWholeOrNotAtAll) {
    // 300 bytes go into a pipe in one piece or not at all; 5000 bytes are longer than a pipe
    // takes at once, so a full pipe takes one in part.
    for (const unsigned size : {300u, 5000u}) {
        SCOPED_TRACE("message size " + std::to_string(size));
        std::vector<unsigned> accepted;
        unsigned seq = 0, drops_in_a_row = 0, drops = 0;
        // The reader stalls: write until the pipe has turned messages away a few times.
        while (drops_in_a_row < 3 && seq < 1000) {
            const Bytes m = message(seq, size);
            if (stream.write(m.data(), unsigned(m.size()))) {
                accepted.push_back(seq);
                drops_in_a_row = 0;
            } else {
                ++drops_in_a_row;
                ++drops;
            }
            ++seq;
        }
        ASSERT_GT(drops, 0u) << "the pipe never filled";
        EXPECT_FALSE(stream.vanished());

        // The reader wakes up; what it finds, and what comes after, is whole and in order.
        Bytes bytes = drain();
        const Bytes last = message(seq, size);
        ASSERT_TRUE(stream.write(last.data(), unsigned(last.size())));
        accepted.push_back(seq);
        EXPECT_TRUE(stream.flush());
        const Bytes more = drain();
        bytes.insert(bytes.end(), more.begin(), more.end());

        const std::vector<Bytes> received = split_whole(bytes);
        ASSERT_EQ(received.size(), accepted.size());
        for (size_t i = 0; i < received.size(); ++i)
            ASSERT_EQ(received[i], message(accepted[i], size)) << "message " << i;
    }
}

TEST_F(StalledFifo, RefusesAMessageLongerThanItsCapacity) {
    const Bytes m = message(1, VRERawMidiStream::message_capacity + 1);
    EXPECT_FALSE(stream.write(m.data(), unsigned(m.size())));
    EXPECT_TRUE(drain().empty());
    const Bytes ok = message(2, VRERawMidiStream::message_capacity);
    EXPECT_TRUE(stream.write(ok.data(), unsigned(ok.size())));
    EXPECT_EQ(split_whole(drain()), std::vector<Bytes>{ok});
}

} // namespace
