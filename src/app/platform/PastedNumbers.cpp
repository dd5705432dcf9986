// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PastedNumbers.h"

#include "Prize.h"

#include <algorithm>

namespace pykora {

QValidator::State PastedNumbers::validate(QString& input, int& position) const
{
    QString read;
    read.reserve(input.size());
    for (qsizetype i = 0; i < input.size(); ++i) {
        // Every character NumberBoxChar changes lies in the Basic Multilingual Plane, and so
        // does what it gives; a surrogate is passed on as it is.
        const char32_t c = NumberBoxChar(input.at(i).unicode());
        read += QChar(static_cast<char16_t>(c));
    }
    if (lengthKept_ > 0) {
        qsizetype begin = 0;
        while (begin < read.size() && read.at(begin).isSpace())
            ++begin;
        qsizetype end = read.size();
        while (end > begin && read.at(end - 1).isSpace())
            --end;
        read = read.mid(begin, std::min<qsizetype>(end - begin, lengthKept_));
        position = static_cast<int>(std::clamp<qsizetype>(position - begin, 0, read.size()));
    }
    input = read;
    return Acceptable;
}

}  // namespace pykora
