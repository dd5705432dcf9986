// SPDX-License-Identifier: GPL-3.0-or-later
// The program's code page 932 codec against the C library's iconv, one call per line as
// the program converts text (a name, an exclusion line). Compare the _Own and _Iconv rows.
#include "Cp932.h"

#include "../tests/reference/IconvCp932.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// Lines such as an exclusion list or a roster holds: numbers, Japanese notes and names.
std::vector<std::string> SampleLines()
{
    const char* notes[] = {"キャラ名", "メモ：前回の当選番号", "ミミ～", "①②③ⅰⅱ", "ｱｲｳｴｵ", "abc"};
    std::vector<std::string> lines;
    for (int i = 0; i < 1000; ++i)
        lines.push_back(std::to_string(10000 + i * 89 % 90000) + "\t" + notes[i % 6]);
    return lines;
}

std::vector<std::string> EncodedLines()
{
    std::vector<std::string> out;
    for (const std::string& line : SampleLines())
        out.push_back(pykora::EncodeCp932(line).value());
    return out;
}

void BM_Decode_Own(benchmark::State& state)
{
    const std::vector<std::string> lines = EncodedLines();
    for (auto _ : state)
        for (const std::string& line : lines)
            benchmark::DoNotOptimize(pykora::DecodeCp932(line));
    state.SetItemsProcessed(state.iterations() * lines.size());
}

void BM_Decode_Iconv(benchmark::State& state)
{
    const std::vector<std::string> lines = EncodedLines();
    for (auto _ : state)
        for (const std::string& line : lines)
            benchmark::DoNotOptimize(iconvref::Decode(line));
    state.SetItemsProcessed(state.iterations() * lines.size());
}

void BM_Encode_Own(benchmark::State& state)
{
    const std::vector<std::string> lines = SampleLines();
    for (auto _ : state)
        for (const std::string& line : lines)
            benchmark::DoNotOptimize(pykora::EncodeCp932(line));
    state.SetItemsProcessed(state.iterations() * lines.size());
}

void BM_Encode_Iconv(benchmark::State& state)
{
    std::vector<std::string> lines = SampleLines();
    for (auto _ : state)
        for (const std::string& line : lines)
            benchmark::DoNotOptimize(iconvref::Encode(line));
    state.SetItemsProcessed(state.iterations() * lines.size());
}

// One large text at once (a whole file), where iconv's set-up cost does not count.
std::string LargeText()
{
    std::string text;
    for (int i = 0; i < 100; ++i)
        for (const std::string& line : EncodedLines())
            text += line + "\r\n";
    return text;
}

void BM_DecodeLarge_Own(benchmark::State& state)
{
    const std::string text = LargeText();
    for (auto _ : state)
        benchmark::DoNotOptimize(pykora::DecodeCp932(text));
    state.SetBytesProcessed(state.iterations() * text.size());
}

void BM_DecodeLarge_Iconv(benchmark::State& state)
{
    const std::string text = LargeText();
    for (auto _ : state)
        benchmark::DoNotOptimize(iconvref::Decode(text));
    state.SetBytesProcessed(state.iterations() * text.size());
}

} // namespace

BENCHMARK(BM_Decode_Own);
BENCHMARK(BM_Decode_Iconv);
BENCHMARK(BM_Encode_Own);
BENCHMARK(BM_Encode_Iconv);
BENCHMARK(BM_DecodeLarge_Own);
BENCHMARK(BM_DecodeLarge_Iconv);
