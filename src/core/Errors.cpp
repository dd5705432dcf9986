#include "Errors.h"

namespace pykora {

std::string PathText(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

FileOpenError::FileOpenError(const std::filesystem::path& path)
    : PykoraError("ファイル " + PathText(path) + " は開けません")
{
}

FileCreateError::FileCreateError(const std::filesystem::path& path)
    : PykoraError("ファイル " + PathText(path) + " を作成できません")
{
}

ListIndexError::ListIndexError(long long index)
    : PykoraError("リストのインデックスが範囲を超えています (" + std::to_string(index) + ")")
{
}

}  // namespace pykora
