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

std::filesystem::path ToPath(const QString& path);
QString FromPath(const std::filesystem::path& path);

}  // namespace pykora
