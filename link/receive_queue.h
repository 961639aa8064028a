#pragma once
// The queue that carries received live messages from the MIDI input thread to the message
// thread: one producer, one consumer, 64 usable slots, no locks.
#include "link/fifo.h"
#include "link/live_frame.h"

constexpr unsigned remote_receive_queue_size = 64;
using remote_receive_queue_t = fifo_buffered<remote_packet_t, remote_receive_queue_size, fifo_atomic_index_t>;
