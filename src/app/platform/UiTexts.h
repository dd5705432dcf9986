// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QKeySequence>
#include <QString>

#include <string_view>

// Texts the program shows in more than one place.
namespace pykora::texts {

inline QString ApplicationTitle() { return QStringLiteral("ポムタロン乱数発生ツール"); }
inline QString ErrorTitle() { return QStringLiteral("エラー"); }
inline QString FileFilter()
{
    // The platform dialog matches patterns without regard to case.
    return QStringLiteral("テキストファイル(*.TXT);;すべてのファイル(*.*)");
}

// A text of the core's (UTF-8), as the window shows it.
inline QString FromCore(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A button's hint with the key that clicks it: "開く（Ctrl+O）".
inline QString WithKey(const QString& hint, const QKeySequence& key)
{
    return hint + QStringLiteral("（") + key.toString(QKeySequence::NativeText) + QStringLiteral("）");
}

}  // namespace pykora::texts
