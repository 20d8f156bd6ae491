/*
 * Pins down the HRD wire format from both sides: the bytes buildHrdFrame emits for a command, and
 * what parseHrdReply accepts and decodes. A frame is a little-endian size that counts the whole
 * frame, twelve more header bytes, then UTF-16LE text. The helpers put replies together by hand,
 * so the parser meets sizes, headers and payloads the builder would not produce; only the last
 * test feeds one into the other. The output text is checked for being replaced on success and kept
 * on failure.
 */
#include "sources/rig/hrd/hrd_frame.h"
#include "tests/support/hrd_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Takes int so that values such as 0xCD can be listed without a narrowing error. The cast keeps
// the low eight bits, and zero bytes are stored like any other.
std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out.push_back(static_cast<char>(v));
    return out;
}

// Shifts rather than copies memory, so the low byte comes first on any host: 0x1234ABCD becomes CD
// AB 34 12.
std::string le32(uint32_t v) {
    return bytes({static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                  static_cast<int>((v >> 16) & 0xFF), static_cast<int>(v >> 24)});
}

// Writes one 16-bit unit per wchar_t, low byte first. Where wchar_t is wider, a character above
// U+FFFF would lose its upper bits.
std::string utf16le(const std::wstring& text) {
    std::string out;
    for (wchar_t ch : text) {
        out.push_back(static_cast<char>(ch & 0xFF));
        out.push_back(static_cast<char>((ch >> 8) & 0xFF));
    }
    return out;
}

// A reply stream: size field, the given twelve header bytes, then the payload bytes.
std::string reply(uint32_t size, const std::string& header12, const std::string& payload) {
    // The size is written as given, not computed, so a test can claim a size that disagrees with
    // the payload.
    return le32(size) + header12 + payload;
}

std::string standardHeader() { return le32(kHrdFirstMarker) + le32(kHrdSecondMarker) + le32(0); }

std::string replyWithText(const std::wstring& text) {
    const std::string payload = utf16le(text);
    // 16 is the size field plus the twelve header bytes. No terminator is added: "14074000" makes
    // a frame of 16 + 16 = 32 bytes.
    return reply(static_cast<uint32_t>(16 + payload.size()), standardHeader(), payload);
}

TEST(HrdFrame, GetIdFrameByteForByte) {
    // 0x1E is 30: 16 header bytes, 12 for the six characters and 2 for the closing NUL. Read as
    // little-endian, the markers are 0x1234ABCD and 0xABCD1234, and the last header field is zero.
    const std::string expected =
        bytes({0x1E, 0x00, 0x00, 0x00, 0xCD, 0xAB, 0x34, 0x12, 0x34, 0x12, 0xCD, 0xAB, 0x00, 0x00,
               0x00, 0x00, 'G', 0, 'e', 0, 't', 0, ' ', 0, 'I', 0, 'D', 0, 0x00, 0x00});
    const std::string frame = buildHrdFrame(L"Get ID");
    ASSERT_EQ(frame.size(), 30u);
    EXPECT_EQ(frame, expected);
}

TEST(HrdFrame, FrameSizeIsTwiceTheTextPlusEighteen) {
    const std::wstring commands[] = {L"", L"[1] get frequency",
                                     L"[0] get dropdown-text {Main~Mode}"};
    for (const std::wstring& command : commands) {
        const std::string frame = buildHrdFrame(command);
        EXPECT_EQ(frame.size(), 2 * command.size() + 18) << frame.size();
        EXPECT_EQ(readHrdFrameSize(frame.data()), frame.size());
        EXPECT_EQ(frame.substr(16, 2 * command.size()), utf16le(command));
        EXPECT_EQ(frame.substr(frame.size() - 2), std::string(2, '\0'));
    }
}

TEST(HrdFrame, NonAsciiCommandTravelsAsUtf16LittleEndian) {
    // U+00E9 becomes E9 00 and U+20AC becomes AC 20; the last two zeros are the terminator.
    const std::string frame = buildHrdFrame(L"\u00e9\u20ac");
    EXPECT_EQ(frame.substr(16), bytes({0xE9, 0x00, 0xAC, 0x20, 0x00, 0x00}));
}

// Both limits are inclusive. 16 is a bare header, and 17 passes although its one payload byte
// cannot hold a character.
TEST(HrdFrame, ReplySizeLimits) {
    struct Case {
        uint32_t size;
        bool valid;
    } cases[] = {{0, false},       {15, false},       {16, true},
                 {17, true},       {1048576, true},   {1048577, false},
                 {0xFFFFFFFF, false}};
    for (const Case& c : cases) EXPECT_EQ(isValidHrdReplySize(c.size), c.valid) << c.size;
}

TEST(HrdFrame, ReadsSizeFieldLittleEndian) {
    EXPECT_EQ(readHrdFrameSize(le32(0x00100000).data()), 1048576u);
    EXPECT_EQ(readHrdFrameSize(bytes({0xFF, 0xFF, 0xFF, 0xFF}).data()), 0xFFFFFFFFu);
    EXPECT_EQ(readHrdFrameSize(bytes({0x1E, 0, 0, 0}).data()), 30u);
}

TEST(HrdFrame, SizeSixteenIsAnEmptySuccess) {
    const std::string stream = reply(16, standardHeader(), "");
    // The old text shows that an empty reply clears the output instead of leaving it alone.
    std::wstring text = L"previous";
    ASSERT_TRUE(parseHrdReply(stream.data(), stream.size(), text));
    EXPECT_EQ(text, L"");
}

TEST(HrdFrame, BadSizesAreRejectedAndLeaveReplyUntouched) {
    // Each stream is long enough for the size it claims where that is possible, so only the
    // size check can reject it.
    const uint32_t sizes[] = {15, 1048577, 0xFFFFFFFF};
    for (uint32_t size : sizes) {
        std::string stream = reply(size, standardHeader(), std::string(64, 'A'));
        std::wstring text = L"unchanged";
        EXPECT_FALSE(parseHrdReply(stream.data(), stream.size(), text)) << size;
        EXPECT_EQ(text, L"unchanged");
    }
}

TEST(HrdFrame, LargestReplyIsAccepted) {
    std::string payload;
    // (1048576 - 16) / 2 is 524280 characters, which fills the largest frame to its last byte.
    for (uint32_t i = 0; i < (1048576 - 16) / 2; ++i) payload += utf16le(L"x");
    const std::string stream = reply(1048576, standardHeader(), payload);
    std::wstring text;
    ASSERT_TRUE(parseHrdReply(stream.data(), stream.size(), text));
    EXPECT_EQ(text.size(), (1048576u - 16) / 2);
    EXPECT_EQ(text.find_first_not_of(L'x'), std::wstring::npos);
}

TEST(HrdFrame, StreamEndingInsideTheFrameFails) {
    const std::string full = replyWithText(L"14074000");
    std::wstring text = L"unchanged";
    // The cuts fall before the size field, inside it, right after it, and one byte before the
    // frame's end.
    for (size_t length : {size_t{0}, size_t{3}, size_t{4}, full.size() - 1}) {
        EXPECT_FALSE(parseHrdReply(full.data(), length, text)) << length;
    }
    EXPECT_EQ(text, L"unchanged");
}

TEST(HrdFrame, TrailingNulsRemovedInnerNulsKept) {
    // The explicit lengths matter: a wstring built from the pointer alone would stop at the first
    // NUL and drop what the row is about.
    struct Case {
        std::wstring sent;
        std::wstring expected;
    } cases[] = {
        {L"USB", L"USB"},
        {std::wstring(L"USB\0", 4), L"USB"},
        {std::wstring(L"USB\0\0", 5), L"USB"},
        {std::wstring(L"A\0B\0", 4), std::wstring(L"A\0B", 3)},
        {std::wstring(L"\0\0", 2), L""},
    };
    for (const Case& c : cases) {
        const std::string stream = replyWithText(c.sent);
        std::wstring text;
        ASSERT_TRUE(parseHrdReply(stream.data(), stream.size(), text));
        EXPECT_EQ(text, c.expected);
    }
}

TEST(HrdFrame, MarkersAndChecksumAreNotVerified) {
    const std::string payload = utf16le(L"IC-7300") + std::string(2, '\0');
    const std::string odd = le32(0xDEADBEEF) + le32(0) + le32(0x12345678);
    const std::string stream = reply(static_cast<uint32_t>(16 + payload.size()), odd, payload);
    std::wstring text;
    ASSERT_TRUE(parseHrdReply(stream.data(), stream.size(), text));
    EXPECT_EQ(text, L"IC-7300");
}

TEST(HrdFrame, OddLastByteIsIgnored) {
    const std::string payload = utf16le(L"CW") + "Z";
    // Of the five payload bytes, four make "CW" and the fifth is half a unit, so 5 / 2 gives two
    // characters.
    const std::string stream = reply(16 + 5, standardHeader(), payload);
    std::wstring text;
    ASSERT_TRUE(parseHrdReply(stream.data(), stream.size(), text));
    EXPECT_EQ(text, L"CW");
    // A 17-byte frame carries one stray byte and no character.
    const std::string tiny = reply(17, standardHeader(), "Q");
    // text still holds "CW" here, so the empty result also shows that it was overwritten.
    ASSERT_TRUE(parseHrdReply(tiny.data(), tiny.size(), text));
    EXPECT_EQ(text, L"");
}

TEST(HrdFrame, BytesAfterTheFrameAreNotPartOfTheReply) {
    // The first frame claims 16 + 4 = 20 bytes of a 44-byte stream. The parser has to stop at the
    // claimed size, not at the length it was handed.
    const std::string stream = replyWithText(L"FM") + replyWithText(L"next");
    std::wstring text;
    ASSERT_TRUE(parseHrdReply(stream.data(), stream.size(), text));
    EXPECT_EQ(text, L"FM");
}

TEST(HrdFrame, DecodesNonAsciiUtf16) {
    const std::string stream = replyWithText(L"\u00c5\u20ac");
    std::wstring text;
    ASSERT_TRUE(parseHrdReply(stream.data(), stream.size(), text));
    EXPECT_EQ(text, L"\u00c5\u20ac");
}

TEST(HrdFrame, BuiltFrameDecodesBackToItsCommand) {
    // This works because commands and replies share one layout; the terminator the builder appends
    // is a trailing NUL that the parser strips.
    const std::string frame = buildHrdFrame(L"[1] get mode");
    std::wstring text;
    ASSERT_TRUE(parseHrdReply(frame.data(), frame.size(), text));
    EXPECT_EQ(text, L"[1] get mode");
}

}  // namespace
