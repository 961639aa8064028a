// The simulated device's 128 x 64 monochrome display, in the device's own memory
// layout: 8 pages of 132 column bytes, bit j of a byte is row page * 8 + j, and
// columns 2 to 129 are the visible pixel columns.
#pragma once

#include <cstdint>

constexpr unsigned vre_sim_screen_width = 128;
constexpr unsigned vre_sim_screen_height = 64;
constexpr unsigned vre_sim_screen_pages = 8;
constexpr unsigned vre_sim_screen_columns = 132;
constexpr unsigned vre_sim_screen_first_column = 2;
constexpr unsigned vre_sim_screen_size = vre_sim_screen_pages * vre_sim_screen_columns; // 1056

// Glyph cell of the built-in font: 5 x 7 pixels plus one column of spacing.
constexpr unsigned vre_sim_font_advance = 6;

class VRESimScreen {
public:
    VRESimScreen();

    void clear();
    void setPixel(int x, int y, bool on);
    bool pixel(int x, int y) const;
    void fillRect(int x, int y, int w, int h, bool on);
    void drawHLine(int x, int y, int w);
    // Draws text with its top-left at (x, y); characters outside printable ASCII show
    // as '?'. Stops at max_chars characters or at the right edge. Returns the x after
    // the last drawn glyph.
    int drawText(int x, int y, const char* text, unsigned max_chars = 64, bool inverted = false);

    const uint8_t* bytes() const { return memory_; }

private:
    uint8_t memory_[vre_sim_screen_size];
};
