// How FLRig's XML-RPC replies read, and the calls that ask for them. Platform-free.
//
// A reply is a methodResponse holding one scalar value, or a fault. The reader walks the body
// once, front to back, against the fixed shape of those two: no recursion, no nesting beyond
// it, and a bound on the body's size, so a hostile peer cannot make it work harder than the
// bytes it sent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

constexpr size_t kFlrigMaxReply = 65536;

// The whole methodCall body for a method without parameters ("rig.get_vfo").
std::string flrigMethodCall(std::string_view method);

enum class FlrigReplyKind {
    kValue,
    kFault,
    kMalformed,  // not a methodResponse of one scalar or a fault, or too long
};

enum class FlrigValueType {
    kString,  // <string> or a value without a type
    kInt,     // <int>, <i4> or <i8>
    kDouble,
    kBoolean,
};

struct FlrigReply {
    FlrigReplyKind kind = FlrigReplyKind::kMalformed;
    FlrigValueType type = FlrigValueType::kString;
    // The value's text with its entities resolved (a string keeps its spaces; a number or
    // boolean is trimmed), cut at the field limit.
    std::wstring text;
    // An int's or boolean's value.
    int64_t integer = 0;
    // A fault's code and string, when it carries them.
    int64_t faultCode = 0;
    std::wstring faultString;
};

FlrigReply readFlrigReply(std::string_view body);

// A frequency in whole hertz from a value: a string, int or double of decimal digits with an
// optional fraction (which is dropped). False for anything else.
bool flrigHertz(const FlrigReply& reply, int64_t& hertz);
