#pragma once

#include <QString>

// Texts the program shows in more than one place.
namespace pykora::texts {

inline QString ApplicationTitle() { return QStringLiteral("ポムタロン乱数発生ツール"); }
inline QString ErrorTitle() { return QStringLiteral("エラー"); }
inline QString FileFilter()
{
    // The platform dialog matches patterns without regard to case.
    return QStringLiteral("テキストファイル(*.TXT);;すべてのファイル(*.*)");
}

}  // namespace pykora::texts
