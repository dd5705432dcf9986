#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the built Debian package as a user's machine would get it: extracted into a
# temporary root, its file list, control fields and desktop files, then the extracted
# programs themselves.
#   PackageTest.sh contents|programs|lintian <package folder> <version> <application id>
set -euo pipefail
what="$1"
folder="$2"
version="$3"
id="$4"

fail() { echo "FAIL: $*" >&2; exit 1; }

shopt -s nullglob
debs=("$folder"/pykora_"$version"_*.deb)
[ ${#debs[@]} -eq 1 ] || fail "expected one pykora_${version}_*.deb in $folder, found ${#debs[@]}"
deb="${debs[0]}"

root="$(mktemp -d /tmp/pykora-package.XXXXXX)"
trap 'rm -rf "$root"' EXIT
chmod 755 "$root"
dpkg-deb -x "$deb" "$root"

contents() {
    # Every regular file, and nothing else: no tests, static libraries or headers.
    local expected actual
    expected="$(
        {
            echo "usr/bin/pykora"
            echo "usr/bin/pykora-cli"
            echo "usr/share/applications/$id.desktop"
            echo "usr/share/metainfo/$id.metainfo.xml"
            echo "usr/share/man/man1/pykora-cli.1.gz"
            echo "usr/share/man/man1/pykora.1.gz"
            echo "usr/share/doc/pykora/copyright"
            echo "usr/share/doc/pykora/changelog.gz"
            echo "usr/share/lintian/overrides/pykora"
            echo "usr/share/icons/hicolor/scalable/apps/$id.svg"
            for size in 16 24 32 48 64 128 256; do
                echo "usr/share/icons/hicolor/${size}x${size}/apps/$id.png"
            done
        } | LC_ALL=C sort
    )"
    actual="$(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)"
    [ "$actual" = "$expected" ] || fail "file list differs:$(diff <(echo "$expected") <(echo "$actual") || true)"

    # The rendered icons have the sizes their folders name.
    for size in 16 24 32 48 64 128 256; do
        local png="$root/usr/share/icons/hicolor/${size}x${size}/apps/$id.png"
        local dims
        dims="$(od -An -tu1 -j16 -N8 "$png" | awk '{print $3*256+$4 "x" $7*256+$8}')"
        [ "$dims" = "${size}x${size}" ] || fail "$png is $dims"
    done

    # Control fields: the one version, and what the window needs at run time.
    [ "$(dpkg-deb -f "$deb" Package)" = "pykora" ] || fail "package name"
    [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version $(dpkg-deb -f "$deb" Version)"
    # The section is the desktop entry's category.
    [ "$(dpkg-deb -f "$deb" Section)" = "utils" ] || fail "package section $(dpkg-deb -f "$deb" Section)"
    local depends
    depends="$(dpkg-deb -f "$deb" Depends)"
    for need in libqt6widgets6 fonts-ipafont-gothic qt6-translations-l10n libc6; do
        grep -Eq "(^|, )$need( |,|$)" <<<"$depends" || fail "Depends lacks $need: $depends"
    done

    # The desktop files are valid and name the same id, icon and program.
    local desktop="$root/usr/share/applications/$id.desktop"
    local metainfo="$root/usr/share/metainfo/$id.metainfo.xml"
    local out
    # SingleMainWindow is a key of the desktop entry format's version 1.5, which desktop-file-utils
    # knows from 0.27 on (Debian 12 has 0.26): an older validator's complaint about that key
    # alone is let through, and nothing else.
    local validator known=yes
    validator="$(dpkg-query -W -f='${Version}' desktop-file-utils 2>/dev/null || true)"
    if [ -n "$validator" ] && dpkg --compare-versions "$validator" lt 0.27; then
        known=no
    fi
    out="$(desktop-file-validate "$desktop" 2>&1)" || [ "$known" = no ] || fail "desktop-file-validate: $out"
    if [ "$known" = no ]; then
        out="$(grep -vF 'error: file contains key "SingleMainWindow" in group "Desktop Entry", but keys extending the format should start with "X-"' <<<"$out" || true)"
    fi
    [ -z "$out" ] || fail "desktop-file-validate: $out"
    out="$(appstreamcli validate --no-net "$metainfo" 2>&1)" || fail "appstreamcli validate: $out"
    grep -qx "Icon=$id" "$desktop" || fail "desktop entry icon"
    # A file given by "Open with" or dropped on the menu entry reaches the program, and a
    # desktop knows that a second start only brings the one window forward.
    grep -qx "Exec=pykora %f" "$desktop" || fail "desktop entry command"
    grep -qx "SingleMainWindow=true" "$desktop" || fail "desktop entry lacks SingleMainWindow=true"
    grep -qx "StartupNotify=true" "$desktop" || fail "desktop entry lacks StartupNotify=true (the activation token)"
    grep -q "^Name\[ja\]=" "$desktop" || fail "no Japanese name"
    grep -qx "Categories=Utility;Qt;" "$desktop" || fail "desktop entry category (the package's section is utils)"
    grep -q "<id>$id</id>" "$metainfo" || fail "metainfo id"
    grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" || fail "metainfo launchable"
    grep -q "<release version=\"$version\"" "$metainfo" || fail "metainfo release"

    # The changelog and the metainfo's releases come from NEWS.md: the same releases, newest
    # first, the newest being this version, each with its notes.
    local changelog releases notes
    changelog="$(gzip -dc "$root/usr/share/doc/pykora/changelog.gz")"
    [ "$(head -n1 <<<"$changelog")" = "pykora ($version) unstable; urgency=medium" ] \
        || fail "changelog's first line: $(head -n1 <<<"$changelog")"
    releases="$(grep -oP '<release version="\K[^"]+' "$metainfo")"
    [ "$(sed -n 's/^pykora (\([^)]*\)).*/\1/p' <<<"$changelog")" = "$releases" ] \
        || fail "changelog and metainfo list other releases"
    local listed
    notes="$(grep -c '^  \* ' <<<"$changelog")"
    listed="$(sed -n '/<releases>/,/<\/releases>/p' "$metainfo" | grep -c '<li>')"
    [ "$notes" -gt 0 ] && [ "$notes" = "$listed" ] || fail "changelog has $notes notes, the metainfo $listed"
    grep -q '<summary xml:lang="ja">' "$metainfo" || fail "no Japanese summary"
    grep -qx '  <project_license>GPL-3.0-or-later</project_license>' "$metainfo" || fail "metainfo licence"

    # The licence terms: Debian's machine-readable format, pointing at the system's copy
    # of the GPL, and the origin of the generated code page tables.
    local copyright="$root/usr/share/doc/pykora/copyright"
    grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$copyright" \
        || fail "copyright format line"
    grep -qx 'License: GPL-3.0-or-later' "$copyright" || fail "copyright licence"
    grep -q '/usr/share/common-licenses/GPL-3' "$copyright" || fail "copyright lacks the GPL's path"
    grep -qx 'Files: src/core/Cp932Tables.cpp' "$copyright" || fail "copyright lacks the code page tables"

    # The manual pages render without complaint (through preconv, as man reads them); the
    # command line's names every option --help lists, the window's says where its files are.
    local page
    page="$(gzip -dc "$root/usr/share/man/man1/pykora.1.gz")"
    out="$(groff -k -man -ww -z -Tutf8 <<<"$page" 2>&1)"
    [ -z "$out" ] || fail "groff on pykora.1: $out"
    for need in '^\.SH OPTIONS' '^\.SH FILES' 'eliminate\.txt' 'Pykora/recovery/' '[Ss]ettings' \
            '^\.I FILE' '\\-\\-help' '\\-\\-version' 'XDG_ACTIVATION_TOKEN'; do
        grep -q "$need" <<<"$page" || fail "pykora.1 lacks $need"
    done
    page="$(gzip -dc "$root/usr/share/man/man1/pykora-cli.1.gz")"
    out="$(groff -k -man -ww -z -Tutf8 <<<"$page" 2>&1)"
    [ -z "$out" ] || fail "groff on pykora-cli.1: $out"
    local options
    options="$("$root/usr/bin/pykora-cli" --help | grep -oE -- '--[a-z0-9-]+' | sort -u)"
    [ -n "$options" ] || fail "no options in --help"
    for option in $options; do
        grep -qF -- "${option//-/\\-}" <<<"$page" || fail "the manual page lacks $option"
    done
    echo "package contents, control fields, desktop entry, metainfo and manual page are right"
}

lintian_check() {
    # Debian's own checks, pedantic ones included: no error and no warning. Of the
    # informational tags, those that say a program lacks a hardening flag or keeps the
    # compiler's notes fail too.
    local out
    out="$(lintian --pedantic --display-info --tag-display-limit 0 --fail-on none "$deb" 2>&1)"
    echo "$out"
    if grep -E '^[EW]: ' <<<"$out"; then
        fail "lintian reports errors or warnings"
    fi
    if grep -E '^I: .* (hardening-no-[a-z-]+|binary-has-unneeded-section)( |$)' <<<"$out"; then
        fail "lintian finds a program built without hardening or with its notes left"
    fi
    # No tag of lintian's speaks of the stack protector: its failure routine must be linked.
    # The override for pykora-cli's fortification holds only while the window's program, built
    # with the same flags, calls checking variants.
    local program symbols
    for program in pykora pykora-cli; do
        symbols="$(readelf --dyn-syms -W "$root/usr/bin/$program")"
        grep -q ' __stack_chk_fail' <<<"$symbols" || fail "$program is built without the stack protector"
    done
    symbols="$(readelf --dyn-syms -W "$root/usr/bin/pykora")"
    grep -Eq ' __[a-z_]+_chk@' <<<"$symbols" || fail "pykora calls no fortified function"
    echo "lintian reports no error or warning"
}

programs() {
    local cli="$root/usr/bin/pykora-cli"
    local out
    out="$("$cli" --version)"
    [ "$out" = "pykora-cli $version" ] || fail "--version printed [$out]"
    # The window's program answers --version and --help without a display to open it on.
    out="$(env -i PATH=/usr/bin:/bin HOME="$root" "$root/usr/bin/pykora" --version)"
    [ "$out" = "pykora $version" ] || fail "pykora --version printed [$out]"
    out="$(env -i PATH=/usr/bin:/bin HOME="$root" "$root/usr/bin/pykora" --help)"
    grep -q -- "--version" <<<"$out" || fail "pykora --help printed [$out]"

    # eliminate.txt: in the user's data folder, beside the program only with the portable marker.
    # The extracted bin folder belongs to root, so an ordinary user cannot write there.
    local as=()
    if [ "$(id -u)" -eq 0 ]; then
        as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    else
        chmod a-w "$root/usr/bin"
    fi
    local home
    home="$(mktemp -d "$root/home.XXXXXX")"
    chmod 777 "$home"
    local all=""
    for i in $(seq 1000 1999); do all+="${i:1:3}"$'\r\n'; done
    printf 'A\t\t\t\t\t\t\t\t\t\t\r\nB\t\t\t\t\t\t\t\t\t\t\r\nC\t\t\t\t\t\t\t\t\t\t\r\n' >"$home/roster.txt"
    chmod 666 "$home/roster.txt"
    generate() {
        (cd "$home" && env -i PATH=/usr/bin:/bin HOME="$home" "$@" "${as[@]}" "$cli" \
            generate roster.txt -o out.txt --seed 1 --exclude-listed)
    }
    # Every three-digit ending listed rejects each of the 30 slots 1000 times.
    local rejected=" オプション条件により 30000 回乱数を再生成しました。"

    out="$(generate)"
    [ "$out" != "$rejected" ] || fail "a list applied though none was written"

    mkdir -p "$home/.local/share/Pykora"
    printf '%s' "$all" >"$home/.local/share/Pykora/eliminate.txt"
    chmod -R a+rwX "$home/.local"
    out="$(generate)"
    [ "$out" = "$rejected" ] || fail "the list in ~/.local/share/Pykora was not used: [$out]"

    mkdir -p "$home/xdg/Pykora"
    printf '%s' "$all" >"$home/xdg/Pykora/eliminate.txt"
    : >"$home/.local/share/Pykora/eliminate.txt"
    chmod -R a+rwX "$home/xdg"
    out="$(generate XDG_DATA_HOME="$home/xdg")"
    [ "$out" = "$rejected" ] || fail "the list in \$XDG_DATA_HOME/Pykora was not used: [$out]"

    # A list beside the installed program is none of the player's: it was left there, and
    # root may write there. With the portable marker beside it, it is the list.
    chmod u+w "$root/usr/bin"
    printf '%s' "$all" >"$root/usr/bin/eliminate.txt"
    [ "$(id -u)" -eq 0 ] || chmod a-w "$root/usr/bin"
    out="$(generate XDG_DATA_HOME="$home/.local/share")"
    [ "$out" != "$rejected" ] || fail "the list beside the program was used without the marker"
    out="$(env -i PATH=/usr/bin:/bin HOME="$home" XDG_DATA_HOME="$home/.local/share" "$cli" \
        generate "$home/roster.txt" -o - --seed 1 --exclude-listed 2>&1 >/dev/null)"
    [ -n "$out" ] || fail "the empty list in the data folder went unmentioned"
    chmod u+w "$root/usr/bin"
    : >"$root/usr/bin/pykora-portable"
    [ "$(id -u)" -eq 0 ] || chmod a-w "$root/usr/bin"
    out="$(generate XDG_DATA_HOME="$home/.local/share")"
    [ "$out" = "$rejected" ] || fail "the list beside the portable marker was not used: [$out]"
    chmod u+w "$root/usr/bin"
    rm "$root/usr/bin/eliminate.txt" "$root/usr/bin/pykora-portable"

    # The window starts from the extracted files on the offscreen platform; a second copy
    # finds it running and ends with code 1.
    local runtime="$root/runtime"
    mkdir -m 700 "$runtime"
    QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$runtime" HOME="$home" "$root/usr/bin/pykora" \
        >"$root/gui.log" 2>&1 &
    local gui=$!
    for _ in $(seq 100); do
        [ -e "$runtime/pykora.lock" ] && break
        kill -0 "$gui" 2>/dev/null || break
        sleep 0.1
    done
    sleep 0.5
    if ! kill -0 "$gui" 2>/dev/null; then
        cat "$root/gui.log" >&2
        fail "the extracted window did not stay up"
    fi
    local second=0
    QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$runtime" HOME="$home" timeout 30 \
        "$root/usr/bin/pykora" >/dev/null 2>&1 || second=$?
    kill "$gui"
    wait "$gui" || true
    [ "$second" -eq 1 ] || fail "a second extracted copy ended with $second, not 1"
    echo "extracted pykora-cli and pykora run; eliminate.txt found beside or in the data folder"
}

case "$what" in
    lintian) lintian_check ;;
    *) "$what" ;;
esac
