# SPDX-License-Identifier: GPL-3.0-or-later
# NEWS.md as the build reads it: the changelog and the metainfo releases made from a sample,
# and each kind of mistake refused with a message that names it.
#   cmake -DNEWS_MODULE=<cmake/News.cmake> -DWORK=<folder> -P NewsTest.cmake
# Run with -DCASE=<file> it reads that one file and prints what it made.
include(${NEWS_MODULE})
set(maintainer "Someone <someone@example.org>")

if(CASE)
    pykora_read_news(${CASE} "${maintainer}")
    message("VERSION=${PYKORA_NEWS_VERSION}\nDATE=${PYKORA_RELEASE_DATE}")
    file(WRITE ${CASE}.changelog "${PYKORA_DEBIAN_CHANGELOG}")
    file(WRITE ${CASE}.xml "${PYKORA_RELEASES_XML}")
    return()
endif()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
# check(<what> <condition ...>): the condition as if() takes it.
function(check what)
    if(NOT (${ARGN}))
        message(SEND_ERROR "FAIL: ${what}")
    endif()
endfunction()

function(read_case name text out_result out_output)
    file(WRITE ${WORK}/${name}.md "${text}")
    execute_process(COMMAND ${CMAKE_COMMAND} -DNEWS_MODULE=${NEWS_MODULE} -DCASE=${WORK}/${name}.md
                            -P ${CMAKE_CURRENT_LIST_FILE}
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    # CMake wraps its messages: words apart by one space.
    string(REGEX REPLACE "[ \n]+" " " output "${output}")
    set(${out_result} ${result} PARENT_SCOPE)
    set(${out_output} "${output}" PARENT_SCOPE)
endfunction()

# Two releases: the newest gives version and date; weekdays of a leap day and a new year's
# day; XML's special characters escaped, code quotes dropped, a semicolon kept whole.
read_case(good [=[
# Title

Introduction text, skipped.

## 1.2.0 (2024-02-29)

- Reads `rosters` & <b>bold</b> names; twice as fast.
- A note that goes on
  over a second line.

## 1.1.0 (2023-01-01)

- First.
]=] result output)
check("a good file is read: ${output}" result EQUAL 0)
string(FIND "${output}" "VERSION=1.2.0 DATE=2024-02-29" at)
check("version and date of the newest release: ${output}" at GREATER -1)
file(READ ${WORK}/good.md.changelog changelog)
set(expected [=[
pykora (1.2.0) unstable; urgency=medium

  * Reads `rosters` & <b>bold</b> names; twice as fast.
  * A note that goes on
    over a second line.

 -- Someone <someone@example.org>  Thu, 29 Feb 2024 00:00:00 +0000

pykora (1.1.0) unstable; urgency=medium

  * First.

 -- Someone <someone@example.org>  Sun, 01 Jan 2023 00:00:00 +0000
]=])
check("the changelog:\n${changelog}" changelog STREQUAL expected)
file(READ ${WORK}/good.md.xml xml)
set(expected [=[
    <release version="1.2.0" date="2024-02-29">
      <description>
        <ul>
          <li>Reads rosters &amp; &lt;b&gt;bold&lt;/b&gt; names; twice as fast.</li>
          <li>A note that goes on over a second line.</li>
        </ul>
      </description>
    </release>
    <release version="1.1.0" date="2023-01-01">
      <description>
        <ul>
          <li>First.</li>
        </ul>
      </description>
    </release>]=])
check("the releases:\n${xml}" xml STREQUAL expected)

# Mistakes: the file's text, and a word the message must hold.
set(wide "- ")
foreach(i RANGE 76)
    string(APPEND wide "x")
endforeach()
set(names heading order width stray empty none)
set(heading_text "## 1.0 (2024-01-01)\n\n- Item.\n")
set(heading_word "is \"## VERSION (YYYY-MM-DD)\"")
set(order_text "## 1.1.0 (2024-01-01)\n\n- B.\n\n## 1.0.0 (2024-01-01)\n\n- A.\n")
set(order_word "1.0.0 is not older")
set(width_text "## 1.0.0 (2024-01-01)\n\n${wide}\n")
set(width_word "wider than 78")
set(stray_text "## 1.0.0 (2024-01-01)\n\n- Item.\nNot indented.\n")
set(stray_word "neither an item")
set(empty_text "## 1.0.0 (2024-01-01)\n\n## 0.9.0 (2023-01-01)\n\n- Item.\n")
set(empty_word "1.0.0 lists no change")
set(none_text "# Title\n\nNothing yet.\n")
set(none_word "lists no release")
foreach(name IN LISTS names)
    read_case(${name} "${${name}_text}" result output)
    check("${name}: refused" NOT result EQUAL 0)
    string(FIND "${output}" "${${name}_word}" at)
    check("${name}: the message says \"${${name}_word}\": ${output}" at GREATER -1)
endforeach()
