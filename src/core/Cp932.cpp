// SPDX-License-Identifier: GPL-3.0-or-later
#include "Cp932.h"

#include "Cp932Tables.h"

#include <array>
#include <cstdint>

namespace pykora {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

char* PutUtf8(char* out, char16_t c)
{
    if (c < 0x80) {
        *out++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *out++ = static_cast<char>(0xC0 | (c >> 6));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *out++ = static_cast<char>(0xE0 | (c >> 12));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// Reads one code point of strict UTF-8 at i (no overlong forms, no surrogates, nothing past
// U+10FFFF) and moves past it; -1 when the bytes there are not UTF-8.
std::int32_t NextCodePoint(std::string_view s, std::size_t& i)
{
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    std::size_t n;
    std::int32_t cp;
    std::int32_t min;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        n = 2, cp = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        n = 3, cp = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        n = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return -1;
    }
    if (s.size() - i < n)
        return -1;
    for (std::size_t k = 1; k < n; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80)
            return -1;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return -1;
    i += n;
    return cp;
}

}  // namespace

namespace {

// Decodes from in[i] on into out until the input ends or fewer than three bytes of room are
// left (no character takes more); returns where the input stopped, and moves o past what
// was written.
std::size_t DecodeSome(const unsigned char* in, std::size_t size, std::size_t i, char*& o, const char* end)
{
    while (i < size && end - o >= 3) {
        const unsigned char b = in[i];
        if (b < 0x80) {
            *o++ = static_cast<char>(b);
            ++i;
            continue;
        }
        const char16_t single = cp932::kSingle[b];
        if (single != cp932::kNone) {
            o = PutUtf8(o, single);
            ++i;
            continue;
        }
        if (cp932::IsLead(b) && i + 1 < size) {
            const unsigned char t = in[i + 1];
            if (t >= cp932::kTrailFirst && t < cp932::kTrailFirst + cp932::kTrailCount) {
                const char16_t c = cp932::kDouble[cp932::LeadIndex(b)][t - cp932::kTrailFirst];
                if (c != cp932::kNone) {
                    o = PutUtf8(o, c);
                    i += 2;
                    continue;
                }
            }
            // A bad pair takes its trail byte with it, unless the trail is plain ASCII that
            // can stand on its own.
            o = PutUtf8(o, kReplacement);
            i += t >= 0x80 ? 2 : 1;
            continue;
        }
        o = PutUtf8(o, kReplacement);
        ++i;
    }
    return i;
}

// Input bytes decoded a piece at a time: the output of one piece fits a small buffer.
constexpr std::size_t kPieceBytes = 16 * 1024;

}  // namespace

std::string DecodeCp932(std::string_view bytes)
{
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    if (bytes.size() <= kPieceBytes) {
        // No byte gives more than three bytes of UTF-8; write straight into the room.
        std::string out(bytes.size() * 3, '\0');
        char* o = out.data();
        DecodeSome(in, bytes.size(), 0, o, out.data() + out.size());
        out.resize(static_cast<std::size_t>(o - out.data()));
        return out;
    }
    // A long text grows as it is decoded, never to three times its size at once.
    std::string out;
    out.reserve(bytes.size());
    DecodeCp932Pieces(bytes, [&out](std::string_view piece) { out += piece; });
    return out;
}

void DecodeCp932Pieces(std::string_view bytes, const std::function<void(std::string_view)>& write)
{
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    std::array<char, 3 * kPieceBytes> buffer;
    std::size_t i = 0;
    while (i < bytes.size()) {
        char* o = buffer.data();
        i = DecodeSome(in, bytes.size(), i, o, buffer.data() + buffer.size());
        write(std::string_view(buffer.data(), static_cast<std::size_t>(o - buffer.data())));
    }
}

std::optional<std::string> EncodeCp932(std::string_view utf8)
{
    // No character takes more bytes in CP932 than in UTF-8.
    std::string out(utf8.size(), '\0');
    char* o = out.data();
    std::size_t i = 0;
    while (i < utf8.size()) {
        const std::int32_t cp = NextCodePoint(utf8, i);
        // Every character CP932 holds lies in the Basic Multilingual Plane.
        if (cp < 0 || cp > 0xFFFF)
            return std::nullopt;
        const std::uint16_t code = cp932::kEncode[cp932::kEncodePage[cp >> 8]][cp & 0xFF];
        if (code == cp932::kNone)
            return std::nullopt;
        if (code >= 0x100)
            *o++ = static_cast<char>(code >> 8);
        *o++ = static_cast<char>(code & 0xFF);
    }
    out.resize(static_cast<std::size_t>(o - out.data()));
    return out;
}

}  // namespace pykora
