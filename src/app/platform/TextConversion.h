// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <filesystem>
#include <optional>
#include <string>

// Conversions between the core's CP932 byte texts and paths and Qt's strings.
namespace pykora {

// For display: bytes that are not CP932 show as U+FFFD.
QString FromCp932(const std::string& bytes);
// Nothing when the text holds a character CP932 cannot hold.
std::optional<std::string> ToCp932(const QString& text);

QString FromUtf8(const std::string& text);

// A name the user typed, as the CP932 bytes the roster keeps, or why it cannot be kept: the
// file holds only what CP932 can, and a tab, line break or other control character would
// split the character's line when the roster is saved.
struct TypedName {
    std::optional<std::string> bytes;
    QString refusal;
};
TypedName EncodeTypedName(const QString& name);

std::filesystem::path ToPath(const QString& path);
QString FromPath(const std::filesystem::path& path);

}  // namespace pykora
