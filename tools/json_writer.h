// A small streaming JSON writer for the tool's output: objects, arrays, texts (escaped),
// numbers, booleans and null, written straight to a FILE. Commas are inserted as needed.
#pragma once

#include <cstdint>
#include <cstdio>

class velorin_json_writer {
public:
    explicit velorin_json_writer(FILE* out) : out_(out) {}

    void begin_object();
    void end_object();
    void begin_array();
    void end_array();
    // Names the next value inside an object.
    void key(const char* name);

    void text(const char* s); // null writes null
    void number(int64_t v);
    // Fewest decimals that read back as the same float.
    void number(float v);
    void boolean(bool v);
    void null();
    // A key and its value in one call.
    void text_field(const char* name, const char* s) {
        key(name);
        text(s);
    }
    void number_field(const char* name, int64_t v) {
        key(name);
        number(v);
    }
    void bool_field(const char* name, bool v) {
        key(name);
        boolean(v);
    }

    // Starts a new line before the next element, for a readable dump.
    void newline() { pending_newline_ = true; }

private:
    void before_value();
    void put_string(const char* s);

    FILE* out_;
    bool first_ = true; // no element yet in the current container
    bool after_key_ = false;
    bool pending_newline_ = false;
};
