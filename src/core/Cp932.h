// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pykora {

// Windows code page 932 (Shift_JIS with the NEC and IBM rows, and the user-defined area
// F040-F9FC as U+E000-U+E757 as Windows maps it), the encoding of every file the program
// reads and writes. The tables are the program's own (Cp932Tables.cpp), no system library.

// Decodes CP932 bytes to UTF-8. A byte or pair that is not valid CP932 becomes U+FFFD; the
// result is for display only, the file's own bytes stay the data.
std::string DecodeCp932(std::string_view bytes);

// Decodes as DecodeCp932 does, handing the UTF-8 to write a piece at a time, each ending
// where a character ends, so that a long text is never held decoded whole.
void DecodeCp932Pieces(std::string_view bytes, const std::function<void(std::string_view)>& write);

// Encodes UTF-8 text to CP932; nothing when some character has no CP932 form (or the
// UTF-8 is malformed), so the caller can refuse the text instead of storing '?'. No
// best-fit substitutes (the yen sign is not a backslash), but the forms that Linux input
// methods type (U+301C wave dash, U+2212 minus, U+2016, U+00A2, U+00A3, U+00AC, U+2014)
// are written as the Windows characters they stand for (U+FF5E, U+FF0D, U+2225, U+FFE0,
// U+FFE1, U+FFE2, U+2015).
std::optional<std::string> EncodeCp932(std::string_view utf8);

}  // namespace pykora
