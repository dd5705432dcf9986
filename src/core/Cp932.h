#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pykora {

// Windows code page 932 (Shift_JIS with the NEC and IBM rows), the encoding of every file
// the program reads and writes.

// Decodes CP932 bytes to UTF-8. A byte or pair that is not valid CP932 becomes U+FFFD; the
// result is for display only, the file's own bytes stay the data.
std::string DecodeCp932(std::string_view bytes);

// Encodes UTF-8 text to CP932; nothing when some character has no CP932 form (or the
// UTF-8 is malformed), so the caller can refuse the text instead of storing '?'.
std::optional<std::string> EncodeCp932(std::string_view utf8);

}  // namespace pykora
