// SPDX-License-Identifier: GPL-3.0-or-later
#include "Errors.h"

#include <utility>

namespace pykora {

std::string PathText(const std::filesystem::path& path)
{
#ifdef _WIN32
    // A path joined from a Qt path and a name mixes / and \; players read backslashes.
    const std::u8string text = std::filesystem::path(path).make_preferred().u8string();
#else
    const std::u8string text = path.u8string();
#endif
    // Each char8_t is copied to a char, so the bytes are unchanged and only their type differs.
    return std::string(text.begin(), text.end());
}

FileOpenError::FileOpenError(const std::filesystem::path& path)
    : PykoraError("ファイル " + PathText(path) + " は開けません")
{
}

FileCreateError::FileCreateError(const std::filesystem::path& path, CreateProblem problem)
    : FileCreateError(path, std::string(), std::move(problem))
{
}

// The detail goes on its own line only when it is non-empty. The path and the problem are kept for
// Path(), Problem() and RecoveryCopy().
FileCreateError::FileCreateError(const std::filesystem::path& path, const std::string& detail, CreateProblem problem)
    : PykoraError("ファイル " + PathText(path) + " を作成できません" + (detail.empty() ? "" : "\n" + detail)),
      path_(path), problem_(std::move(problem))
{
}

HitResultsFileError::HitResultsFileError(const std::filesystem::path& path)
    : PykoraError("ファイル " + PathText(path) +
                  " は「当選結果保存」で保存した当選結果のファイルで、名簿ファイルではありません")
{
}

// The index appears in decimal in the message, so -1 reads "(-1)".
ListIndexError::ListIndexError(long long index)
    : PykoraError("リストのインデックスが範囲を超えています (" + std::to_string(index) + ")")
{
}

}  // namespace pykora
