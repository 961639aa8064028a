#pragma once
// Lock-free single-producer single-consumer ring. One slot always stays free,
// so a ring of N + 1 slots holds N elements. Each index is written by one side
// only and published with release after the slot copy.
#include <atomic>
#include <cstdint>

enum fifo_memory_order {
    fifo_memory_order_relaxed,
    fifo_memory_order_acquire,
    fifo_memory_order_release,
};

// Plain index for single-threaded use; the order is ignored.
struct fifo_nonatomic_index_t {
    uint32_t value = 0;
    uint32_t load(fifo_memory_order) const { return value; }
    void store(uint32_t v, fifo_memory_order) { value = v; }
};

// Index for a ring shared by two threads.
struct fifo_atomic_index_t {
    std::atomic<uint32_t> value{0};
    static std::memory_order to_std(fifo_memory_order order) {
        switch (order) {
            case fifo_memory_order_acquire:
                return std::memory_order_acquire;
            case fifo_memory_order_release:
                return std::memory_order_release;
            default:
                return std::memory_order_relaxed;
        }
    }
    uint32_t load(fifo_memory_order order) const { return value.load(to_std(order)); }
    void store(uint32_t v, fifo_memory_order order) { value.store(v, to_std(order)); }
};

template <typename T, typename Index = fifo_nonatomic_index_t>
struct fifo {
    T* slots;
    uint32_t slot_count;
    Index write_index;
    Index read_index;

    fifo(T* slots_, uint32_t slot_count_) : slots(slots_), slot_count(slot_count_) {}
    fifo(const fifo&) = delete;
    fifo& operator=(const fifo&) = delete;

    // Producer side: false when full (the element is not stored).
    bool push(const T& element) {
        const uint32_t w = write_index.load(fifo_memory_order_relaxed);
        uint32_t next = w + 1;
        if (next == slot_count) next = 0;
        if (next == read_index.load(fifo_memory_order_acquire)) return false;
        slots[w] = element;
        write_index.store(next, fifo_memory_order_release);
        return true;
    }

    // Consumer side: false when empty.
    bool pop(T& element) {
        const uint32_t r = read_index.load(fifo_memory_order_relaxed);
        if (r == write_index.load(fifo_memory_order_acquire)) return false;
        element = slots[r];
        uint32_t next = r + 1;
        if (next == slot_count) next = 0;
        read_index.store(next, fifo_memory_order_release);
        return true;
    }

    bool empty() const {
        return read_index.load(fifo_memory_order_acquire) == write_index.load(fifo_memory_order_acquire);
    }

    // Only while the producer is stopped.
    void clear() {
        write_index.store(0, fifo_memory_order_release);
        read_index.store(0, fifo_memory_order_release);
    }
};

// A ring with its own storage for `Usable` elements.
template <typename T, uint32_t Usable, typename Index = fifo_nonatomic_index_t>
struct fifo_buffered : fifo<T, Index> {
    T storage[Usable + 1];
    fifo_buffered() : fifo<T, Index>(storage, Usable + 1) {}
};
