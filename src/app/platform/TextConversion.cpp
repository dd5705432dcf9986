#include "platform/TextConversion.h"

#include "Cp932.h"

namespace pykora {

QString FromCp932(const std::string& bytes)
{
    return QString::fromStdString(DecodeCp932(bytes));
}

std::optional<std::string> ToCp932(const QString& text)
{
    return EncodeCp932(text.toStdString());
}

QString FromUtf8(const std::string& text)
{
    return QString::fromStdString(text);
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
