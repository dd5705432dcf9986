// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QValidator>

namespace pykora {

// Text pasted or dropped into a box that takes numbers, as the player meant it: every
// character as the core's NumberBoxChar reads it (full-width digits and commas and the
// ideographic space in their ASCII forms). A box of one number (lengthKept above 0) also loses
// the blanks around it and keeps its first lengthKept characters, so that " 12345" pasted
// reads 12345, not " 1234"; such a box has no length limit of its own (kUnlimitedBox), and its
// key filter keeps typing to lengthKept characters. Typed keys never need it: the key filters
// keep them to ASCII digits (and commas). The winning-number boxes and the character editor's
// numbers (which keep their own limit of five and their blanks) read pasted text through it.
class PastedNumbers : public QValidator {
public:
    // lengthKept: the characters a box keeps of pasted text, 0 for a box of any length; such a
    // box keeps its blanks too, which separate numbers like commas.
    PastedNumbers(int lengthKept, QObject* parent) : QValidator(parent), lengthKept_(lengthKept) {}

    State validate(QString& input, int& position) const override;

private:
    int lengthKept_;
};

// A line edit's own largest length: no limit of its own.
inline constexpr int kUnlimitedBox = 32767;

}  // namespace pykora
