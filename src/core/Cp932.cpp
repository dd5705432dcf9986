#include "Cp932.h"

#include <cerrno>
#include <iconv.h>

namespace pykora {

namespace {

// One conversion descriptor per call; iconv state is cheap to make and keeping it local
// keeps the functions safe to call from anywhere.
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

    // Converts as much as possible; returns false at the first byte that cannot be
    // converted, leaving in/inLeft there.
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

bool IsLeadByte(unsigned char b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

}  // namespace

std::string DecodeCp932(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() * 3 / 2);
    Converter conv("UTF-8", "CP932");
    if (!conv.ok()) {
        // Without a converter keep ASCII and mark the rest.
        for (char c : bytes)
            out += static_cast<unsigned char>(c) < 0x80 ? std::string(1, c) : std::string("\xEF\xBF\xBD");
        return out;
    }
    const char* in = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        if (conv.run(in, left, out))
            break;
        // Skip the bad sequence: a lead byte takes its (bad) trail byte with it unless the
        // trail is plain ASCII that can stand on its own.
        std::size_t skip = 1;
        const auto b = static_cast<unsigned char>(*in);
        if (IsLeadByte(b) && left >= 2) {
            const auto t = static_cast<unsigned char>(in[1]);
            if (t >= 0x80)
                skip = 2;
        }
        out += "\xEF\xBF\xBD";
        in += skip;
        left -= skip;
    }
    return out;
}

std::optional<std::string> EncodeCp932(std::string_view utf8)
{
    Converter conv("CP932", "UTF-8");
    if (!conv.ok())
        return std::nullopt;
    std::string out;
    const char* in = utf8.data();
    std::size_t left = utf8.size();
    if (!conv.run(in, left, out))
        return std::nullopt;
    // A best-fit mapping would change the text (the yen sign becoming a backslash, say):
    // only what reads back the same counts as held.
    if (DecodeCp932(out) != utf8)
        return std::nullopt;
    return out;
}

}  // namespace pykora
