// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

// The texts both front ends show, in UTF-8: the window in its boxes and status bar, the
// command line on its streams.
namespace pykora::messages {

inline constexpr std::string_view kTargetConflict =
    "「５等が欲しい」と「像が欲しい」はどちらか片方のみを指定してください";
inline constexpr std::string_view kStatueAbort = "「像が欲しい」の数値取得に失敗したような気がするから中断";
inline constexpr std::string_view kWinningNumbers = "当選番号が空欄又は正しく入力されていない箇所があります";
inline constexpr std::string_view kNearPinWinningNumbers =
    "当選番号が空欄又は正しく入力されていない箇所があります（ニアピンチェック）";
inline constexpr std::string_view kOverLimit = "キャラデータが１００人を超えています（リミットオーバー）\n"
                                               "１００人目以降の読み込みをスキップします";
inline constexpr std::string_view kAddLimit = "１処理単位の上限は１００人までとなってます\n"
                                              "１００人を超える場合はファイルを分けて管理してください";

// Why a file could not be written: a line below the file's error.
inline constexpr std::string_view kNoSpace = "ディスクの空き容量が足りません";
inline constexpr std::string_view kQuota = "ディスクの使用量が上限に達しています";
inline constexpr std::string_view kReadOnlyDisk = "書き込みできないディスクです";
inline constexpr std::string_view kDeviceError = "ディスクの読み書きでエラーが起きました";
inline constexpr std::string_view kTooManyFiles = "開いているファイルが多すぎます";

// A folder that takes no new file gets the file rewritten in place, and only after a copy of
// the old contents is kept; folder is where that copy would have gone (empty: nowhere known).
inline std::string NoRecoveryCopy(const std::string& folder)
{
    return "フォルダに新しいファイルを作れないため上書きするところでしたが、元の内容の控えを" +
           (folder.empty() ? std::string("残す場所がない") : " " + folder + " に残せない") +
           "ので保存を中止しました（ファイルは元のままです）";
}

// A rewrite in place that failed after the old contents were kept in copy.
inline std::string OldContentsKept(const std::string& copy, bool fileRestored)
{
    return (fileRestored ? "ファイルは元のままです。元の内容の控えは "
                         : "ファイルが壊れているおそれがあります。元の内容は ") +
           copy + " にあります";
}

// The status line of a generation run that completed.
inline std::string RegenerationSummary(long long regenerations)
{
    return " オプション条件により " + std::to_string(regenerations) + " 回乱数を再生成しました。";
}

} // namespace pykora::messages
