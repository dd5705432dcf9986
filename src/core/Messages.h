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

// The status line of a generation run that completed.
inline std::string RegenerationSummary(long long regenerations)
{
    return " オプション条件により " + std::to_string(regenerations) + " 回乱数を再生成しました。";
}

} // namespace pykora::messages
