# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the built pykora-cli as a script would: exit codes, stdout against stderr, the file
# it writes, and where "eliminate.txt" is found whatever the current folder: beside a portable
# copy, else in the user's data folder.
#   cmake -DPYKORA_CLI=<program> -DWORK=<scratch folder> -DDATA=<tests/data>
#         [-DEMULATOR=<runner>] -P CliProgramTest.cmake
# A cross-built program runs through the emulator (Wine).

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/bin" "${WORK}/data")
# The user's data folder is ours too, so that the player's own list never reaches the runs.
set(ENV{XDG_DATA_HOME} "${WORK}/xdg")
# A copy of the program in a folder of its own, so that its "eliminate.txt" is ours.
file(COPY "${PYKORA_CLI}" DESTINATION "${WORK}/bin")
get_filename_component(name "${PYKORA_CLI}" NAME)
set(cli "${WORK}/bin/${name}")

function(run_cli code_var out_var err_var)
    execute_process(COMMAND ${EMULATOR} "${cli}" ${ARGN}
        WORKING_DIRECTORY "${WORK}/data"
        RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
    set(${code_var} "${code}" PARENT_SCOPE)
    set(${out_var} "${out}" PARENT_SCOPE)
    set(${err_var} "${err}" PARENT_SCOPE)
endfunction()

function(expect what actual expected)
    if(NOT "${actual}" STREQUAL "${expected}")
        message(FATAL_ERROR "${what}: got [${actual}], expected [${expected}]")
    endif()
endfunction()

run_cli(code out err --version)
expect("--version exit" "${code}" 0)
expect("--version output" "${out}" "pykora-cli ${VERSION}\n")
run_cli(code out err -v)
expect("-v exit" "${code}" 0)
expect("-v output" "${out}" "pykora-cli ${VERSION}\n")

run_cli(code out err draw --seed 0)
expect("draw exit" "${code}" 0)
if(NOT out MATCHES "^68064\n[0-9][0-9][0-9][0-9]\n[0-9][0-9][0-9]\n[0-9][0-9]\n[0-9]\n$")
    message(FATAL_ERROR "draw --seed 0 printed [${out}]")
endif()

# Three characters, written with CR LF as the window writes rosters.
set(roster "${WORK}/data/roster.txt")
string(ASCII 13 CR)
file(WRITE "${roster}" "A\t\t\t\t\t\t\t\t\t\t${CR}\nB\t\t\t\t\t\t\t\t\t\t${CR}\nC\t\t\t\t\t\t\t\t\t\t${CR}\n")
file(COPY_FILE "${roster}" "${WORK}/data/copy.txt")

# OUT may be the roster itself; the same seed gives the same file in another process.
run_cli(code out err generate roster.txt -o roster.txt --seed 42 --aim4)
expect("generate exit" "${code}" 0)
expect("generate stderr" "${err}" "")
if(NOT out MATCHES "^ オプション条件により [0-9]+ 回乱数を再生成しました。\n$")
    message(FATAL_ERROR "generate printed [${out}]")
endif()
file(STRINGS "${roster}" lines)
list(LENGTH lines count)
expect("rows written" "${count}" 3)
# CMake's expressions know no {n}: ten numbers spelled out.
string(REPEAT "\t[0-9][0-9][0-9][0-9][0-9]" 10 numbers)
foreach(line IN LISTS lines)
    if(NOT line MATCHES "^[ABC]${numbers}\r?$")
        message(FATAL_ERROR "row written as [${line}]")
    endif()
endforeach()
run_cli(code out2 err generate copy.txt -o again.txt --seed 42 --aim4)
expect("second run exit" "${code}" 0)
expect("second run output" "${out2}" "${out}")
file(READ "${roster}" first_bytes HEX)
file(READ "${WORK}/data/again.txt" second_bytes HEX)
expect("same seed, same file" "${second_bytes}" "${first_bytes}")

# Every three-digit ending listed: each of the 30 slots is rejected 1000 times. Without the
# file the built-in six entries apply.
set(all "")
foreach(i RANGE 1000 1999)
    string(SUBSTRING "${i}" 1 3 ending)
    string(APPEND all "${ending}${CR}\n")
endforeach()
set(listed " オプション条件により 30000 回乱数を再生成しました。\n")
function(expect_listed what applies)
    run_cli(code out err generate copy.txt -o listed.txt --seed 1 --exclude-listed)
    expect("${what}: exit" "${code}" 0)
    if(applies)
        expect("${what}: count" "${out}" "${listed}")
    elseif(out STREQUAL listed)
        message(FATAL_ERROR "${what}: a list applied that must not")
    endif()
endfunction()
file(WRITE "${WORK}/bin/eliminate.txt" "${all}")
if(name MATCHES "\\.exe$")
    # Windows: a folder the user may write beside the program is a portable copy.
    expect_listed("beside a writable folder" TRUE)
    file(REMOVE "${WORK}/bin/eliminate.txt")
    expect_listed("removed" FALSE)
else()
    # Elsewhere only the marker makes a portable copy; without it the data folder counts.
    expect_listed("beside, without the marker" FALSE)
    file(TOUCH "${WORK}/bin/pykora-portable")
    expect_listed("beside the marker" TRUE)
    file(REMOVE "${WORK}/bin/pykora-portable" "${WORK}/bin/eliminate.txt")
    file(WRITE "${WORK}/xdg/Pykora/eliminate.txt" "${all}")
    expect_listed("in the data folder" TRUE)
    file(REMOVE "${WORK}/xdg/Pykora/eliminate.txt")
    expect_listed("removed" FALSE)
endif()

# A roster cut at a hundred characters is not written back over its file: the rest would go.
set(long "")
foreach(i RANGE 1 150)
    string(APPEND long "c${i}\t\t\t\t\t\t\t\t\t\t${CR}\n")
endforeach()
file(WRITE "${WORK}/data/r150.txt" "${long}")
file(READ "${WORK}/data/r150.txt" before HEX)
run_cli(code out err generate r150.txt -o r150.txt --seed 1)
# The words in either language the locale of the run picks.
if(code EQUAL 0 OR NOT err MATCHES "150 (characters|人のキャラ)" OR NOT err MATCHES "(the other|残りの) 50[^0-9]")
    message(FATAL_ERROR "the cut roster went over its file: ${code} [${err}]")
endif()
file(READ "${WORK}/data/r150.txt" after HEX)
expect("the cut roster's file" "${after}" "${before}")

# The check's output is no roster, and stays as it was; an exclusion list with no entry
# (here the program itself) is refused.
run_cli(code out err check copy.txt --first 12345 --second 2345 --third 345 --fourth 45 --fifth 5 -o hits.txt)
expect("hit file exit" "${code}" 0)
file(READ "${WORK}/data/hits.txt" hits HEX)
run_cli(code out err generate hits.txt -o hits.txt --seed 1)
expect("hit file as a roster exit [${err}]" "${code}" 1)
if(NOT err MATCHES "(hit-result file|当選結果のファイル)")
    message(FATAL_ERROR "the message does not say what the file is: [${err}]")
endif()
file(READ "${WORK}/data/hits.txt" hits_after HEX)
expect("the hit file" "${hits_after}" "${hits}")
run_cli(code out err generate copy.txt -o unlisted.txt --exclusions "${cli}")
expect("binary exclusions exit [${err}]" "${code}" 1)
if(EXISTS "${WORK}/data/unlisted.txt")
    message(FATAL_ERROR "a run with a refused exclusion list wrote its output")
endif()

# Exit codes; results never on stderr, messages never on stdout.
run_cli(code out err generate copy.txt -o bad.txt --aim3 --aim4)
expect("refused exit" "${code}" 2)
expect("refused stdout" "${out}" "")
if(EXISTS "${WORK}/data/bad.txt")
    message(FATAL_ERROR "a refused run wrote its output")
endif()
run_cli(code out err generate missing.txt -o bad.txt)
expect("missing roster exit" "${code}" 1)
if(NOT err MATCHES "missing.txt")
    message(FATAL_ERROR "the message does not name the file: [${err}]")
endif()
file(WRITE "${WORK}/data/one.txt" "A\t\t\t\t\t\t\t\t\t\t${CR}\n")
run_cli(code out err generate one.txt -o bad.txt --statues --aim4 --tick 1 --seed 3)
expect("statue abort exit" "${code}" 3)
if(EXISTS "${WORK}/data/bad.txt")
    message(FATAL_ERROR "an aborted run wrote its output")
endif()
run_cli(code out err check copy.txt --first 12345 --second 2345 --third 345 --fourth 45)
expect("invalid numbers exit" "${code}" 2)
# The window's message, then the option at fault (in the locale's language).
string(FIND "${err}" "pykora-cli: 当選番号が空欄又は正しく入力されていない箇所があります\npykora-cli: --fifth" at)
expect("invalid numbers message [${err}]" "${at}" 0)
run_cli(code out err)
expect("no arguments exit" "${code}" 2)

# A seeded run gives the same bytes on every system: the golden files were made on Linux,
# and the Windows build must match them. The folder and file names hold Japanese and blanks
# (an ideographic one too), and the report goes to standard output as UTF-8.
set(japanese "${WORK}/data/キャラ 一覧")
file(MAKE_DIRECTORY "${japanese}")
file(COPY_FILE "${DATA}/roster_mixed.txt" "${japanese}/名簿　その１.txt")
run_cli(code out err generate "キャラ 一覧/名簿　その１.txt" -o "${japanese}/出力 1.txt"
    --seed 20261216 --hit5 --tick 2)
expect("golden generate exit" "${code}" 0)
file(READ "${japanese}/出力 1.txt" generated HEX)
file(READ "${DATA}/roster_mixed_seed20261216.txt" golden HEX)
expect("golden generate bytes" "${generated}" "${golden}")
# The same bytes through standard output, CR LF and all (a captured output variable would
# lose the CRs, a file keeps them).
execute_process(COMMAND ${EMULATOR} "${cli}" generate "キャラ 一覧/名簿　その１.txt" -o - --seed 20261216
        --hit5 --tick 2
    WORKING_DIRECTORY "${WORK}/data" RESULT_VARIABLE code OUTPUT_FILE "${WORK}/piped.txt")
expect("golden generate to stdout exit" "${code}" 0)
file(READ "${WORK}/piped.txt" piped HEX)
expect("golden generate to stdout bytes" "${piped}" "${golden}")
run_cli(code out err stats "キャラ 一覧/出力 1.txt")
expect("golden stats exit" "${code}" 0)
file(READ "${DATA}/roster_mixed_seed20261216_stats.txt" golden_stats)
expect("golden stats report" "${out}" "${golden_stats}")

# The locale's language through the real program's environment, and the errors only a
# real process meets: a full disk and a closed standard output. Linux only (Wine's
# environment and devices differ).
if(NOT EMULATOR AND EXISTS /dev/full)
    # code, a word of the message; the command line after the environment.
    function(expect_message what code word)
        execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=LC_ALL --unset=LC_MESSAGES ${ARGN}
            WORKING_DIRECTORY "${WORK}/data" RESULT_VARIABLE got OUTPUT_VARIABLE out ERROR_VARIABLE err)
        expect("${what} exit [${err}]" "${got}" "${code}")
        string(FIND "${err}" "${word}" at)
        if(at EQUAL -1)
            message(FATAL_ERROR "${what}: the message lacks [${word}]: [${err}]")
        endif()
    endfunction()
    expect_message("option first, C" 2 "'--seed' is an option of the command and goes after it: pykora-cli draw --seed 1"
        LANG=C "${cli}" --seed 1 draw)
    expect_message("option first, ja" 2 "'--seed' はコマンドの後に置くオプションです: pykora-cli draw --seed 1"
        LANG=ja_JP.UTF-8 "${cli}" --seed 1 draw)
    expect_message("LC_MESSAGES over LANG" 2 "unknown command 'x'" LANG=ja_JP.UTF-8 LC_MESSAGES=C "${cli}" x)
    expect_message("LC_ALL over both" 2 "不明なコマンド 'x' です" LANG=C LC_MESSAGES=C LC_ALL=ja_JP.UTF-8 "${cli}" x)
    expect_message("binary, C" 1 "is not a roster file" LANG=C "${cli}" stats "${cli}")
    expect_message("binary, ja" 1 "は名簿ファイルではありません" LANG=ja_JP.UTF-8 "${cli}" stats "${cli}")
    # A write that fails names the file and then why, both in the locale's language: a device
    # is never written; nor a file of mode 444, which only root may write anyway.
    set(device_en "it is a device, not a regular file; only regular files are written (-o - writes to standard output)")
    set(device_ja "通常のファイルではなく、デバイスです。書き込めるのは通常のファイルだけです（標準出力に書くには -o - を指定します）")
    file(WRITE "${WORK}/data/ro.txt" "old")
    execute_process(COMMAND chmod 444 "${WORK}/data/ro.txt")
    execute_process(COMMAND id -u OUTPUT_VARIABLE user OUTPUT_STRIP_TRAILING_WHITESPACE)
    foreach(language C ja_JP.UTF-8)
        set(outputs /dev/full /dev/null)
        if(NOT user STREQUAL "0")
            list(APPEND outputs ro.txt)
        endif()
        foreach(output IN LISTS outputs)
            if(output STREQUAL "ro.txt")
                set(why_en "permission denied: you may not write to the file")
                set(why_ja "このファイルに書き込む権限がありません")
            else()
                set(why_en "${device_en}")
                set(why_ja "${device_ja}")
            endif()
            if(language STREQUAL "C")
                set(expected "pykora-cli: cannot write the file ${output}\npykora-cli: ${why_en}\n")
            else()
                set(expected "pykora-cli: ファイル ${output} を作成できません\npykora-cli: ${why_ja}\n")
            endif()
            execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=LC_ALL --unset=LC_MESSAGES LANG=${language}
                    "${cli}" generate roster.txt -o ${output} --seed 1
                WORKING_DIRECTORY "${WORK}/data" RESULT_VARIABLE got OUTPUT_VARIABLE out ERROR_VARIABLE err)
            expect("-o ${output} exit, ${language} [${err}]" "${got}" 1)
            expect("-o ${output} stdout, ${language}" "${out}" "")
            expect("-o ${output} message, ${language}" "${err}" "${expected}")
        endforeach()
    endforeach()
    file(READ "${WORK}/data/ro.txt" kept)
    expect("the read-only file" "${kept}" "old")
    foreach(language C ja_JP.UTF-8)
        if(language STREQUAL "C")
            set(full "cannot write to standard output: no space left on the disk")
            set(closed "cannot write to standard output: it is closed")
        else()
            set(full "標準出力に書き込めません: ディスクの空き容量が足りません")
            set(closed "標準出力に書き込めません: 閉じられています")
        endif()
        execute_process(COMMAND ${CMAKE_COMMAND} -E env LANG=${language} "${cli}" draw --seed 1
            OUTPUT_FILE /dev/full RESULT_VARIABLE got ERROR_VARIABLE err)
        expect("full disk exit, ${language} [${err}]" "${got}" 1)
        expect("full disk message, ${language}" "${err}" "pykora-cli: ${full}\n")
        # Nothing may be written into a file that takes the closed output's place.
        execute_process(COMMAND ${CMAKE_COMMAND} -E env LANG=${language} sh -c "exec \"$0\" \"$@\" >&-"
                "${cli}" generate roster.txt -o closed.txt --seed 1
            WORKING_DIRECTORY "${WORK}/data" RESULT_VARIABLE got ERROR_VARIABLE err)
        expect("closed output exit, ${language} [${err}]" "${got}" 1)
        expect("closed output message, ${language}" "${err}" "pykora-cli: ${closed}\n")
        if(EXISTS "${WORK}/data/closed.txt")
            message(FATAL_ERROR "a run with its output closed wrote its file")
        endif()
    endforeach()
endif()

file(REMOVE_RECURSE "${WORK}")
