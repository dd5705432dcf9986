// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TextConversion.h"

#include "Cp932.h"

#include <algorithm>

namespace pykora {

namespace {

bool HasControlCharacter(const QString& text)
{
    // Below U+0020 covers tab, carriage return and line feed; 0x7f is DEL.
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
}

}  // namespace

QString FromCp932(const std::string& bytes)
{
    // fromStdString reads DecodeCp932's result as UTF-8.
    return QString::fromStdString(DecodeCp932(bytes));
}

std::optional<std::string> ToCp932(const QString& text)
{
    // toStdString hands EncodeCp932 UTF-8 text; an empty optional comes back when a character has
    // no CP932 form.
    return EncodeCp932(text.toStdString());
}

QString FromUtf8(const std::string& text)
{
    return QString::fromStdString(text);
}

TypedName EncodeTypedName(const QString& name)
{
    // Control characters are checked first, so a name with both faults gets this refusal.
    if (HasControlCharacter(name))
        return {std::nullopt, QStringLiteral("キャラ名にタブや改行などの制御文字は使えません")};
    std::optional<std::string> bytes = ToCp932(name);
    if (!bytes)
        return {std::nullopt, QStringLiteral("キャラ名にシフトJISで保存できない文字が含まれています")};
    // A kept name carries an empty refusal beside its bytes.
    return {std::move(bytes), QString()};
}

std::filesystem::path ToPath(const QString& path)
{
    return std::filesystem::path(path.toStdU16String());
}

QString FromPath(const std::filesystem::path& path)
{
    return QString::fromStdU16String(path.u16string());
}

}  // namespace pykora
