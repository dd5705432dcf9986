// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Code page 932 through the C library's iconv ("CP932"), as the program converted text
// before it had its own tables: the yardstick that the comparison test and the benchmark
// hold the program's codec against. Only where iconv exists (not on Windows).

#include <cerrno>
#include <iconv.h>
#include <optional>
#include <string>
#include <string_view>

namespace iconvref {

class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter()
    {
        if (ok())
            iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts as much as possible; false at the first byte that cannot be converted, with
    // in/inLeft left there.
    bool run(const char*& in, std::size_t& inLeft, std::string& out)
    {
        char buffer[1024];
        while (inLeft > 0) {
            char* dst = buffer;
            std::size_t dstLeft = sizeof buffer;
            char* src = const_cast<char*>(in);
            const std::size_t rc = iconv(cd_, &src, &inLeft, &dst, &dstLeft);
            const int err = errno;
            in = src;
            out.append(buffer, sizeof buffer - dstLeft);
            if (rc == static_cast<std::size_t>(-1)) {
                if (err == E2BIG)
                    continue;
                iconv(cd_, nullptr, nullptr, nullptr, nullptr);
                return false;
            }
        }
        return true;
    }

private:
    iconv_t cd_;
};

// Both directions with the conversion descriptors opened once per object.
class Codec {
public:
    bool ok() const { return decoder_.ok() && encoder_.ok(); }

    std::string Decode(std::string_view bytes)
    {
        std::string out;
        out.reserve(bytes.size() * 3 / 2);
        const char* in = bytes.data();
        std::size_t left = bytes.size();
        while (left > 0) {
            if (decoder_.run(in, left, out))
                break;
            // The bad sequence: a lead byte takes its (bad) trail byte with it unless the
            // trail is plain ASCII that can stand on its own.
            std::size_t skip = 1;
            const auto b = static_cast<unsigned char>(*in);
            const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
            if (lead && left >= 2 && static_cast<unsigned char>(in[1]) >= 0x80)
                skip = 2;
            out += "\xEF\xBF\xBD";
            in += skip;
            left -= skip;
        }
        return out;
    }

    // Only what reads back the same counts as held: iconv's best-fit forms (the yen sign
    // as a backslash) are refused.
    std::optional<std::string> Encode(std::string_view utf8)
    {
        std::string out;
        const char* in = utf8.data();
        std::size_t left = utf8.size();
        if (!encoder_.run(in, left, out))
            return std::nullopt;
        if (Decode(out) != utf8)
            return std::nullopt;
        return out;
    }

private:
    Converter decoder_{"UTF-8", "CP932"};
    Converter encoder_{"CP932", "UTF-8"};
};

// One call as the program made it: descriptors opened and closed for each text.
inline std::string Decode(std::string_view bytes)
{
    return Codec().Decode(bytes);
}
inline std::optional<std::string> Encode(std::string_view utf8)
{
    return Codec().Encode(utf8);
}

}  // namespace iconvref
