#!/usr/bin/env bash
# What the Debian package from scripts/package holds and asks for, checked in the .deb itself:
#   tests/packaging/package_contents_test.sh dist/halvik-updater_*.deb
set -euo pipefail
deb="${1:?usage: package_contents_test.sh PACKAGE.deb}"
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

unpacked="$(mktemp -d)"
session="$(mktemp -d)"
trap 'rm -rf "$unpacked" "$session"' EXIT
dpkg-deb -x "$deb" "$unpacked"
files="$(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|')"

# Everything a user and a distribution expect, where they expect it. udev's folder is /lib or
# /usr/lib, as the build machine's udev says.
expected=(
  /usr/bin/halvik-updater
  /usr/bin/halvik-updater-cli
  /usr/bin/halvik-image
  'lib/udev/rules.d/70-halvik-headsets.rules'
  /usr/share/applications/halvik-updater.desktop
  /usr/share/icons/hicolor/scalable/apps/halvik-updater.svg
  /usr/share/metainfo/com.halvik.updater.metainfo.xml
  /usr/share/man/man1/halvik-updater.1.gz
  /usr/share/man/man1/halvik-updater-cli.1.gz
  /usr/share/man/man1/halvik-image.1.gz
  /usr/share/bash-completion/completions/halvik-updater-cli
  /usr/share/doc/halvik-updater/copyright
  /usr/share/doc/halvik-updater/changelog.Debian.gz
)
for path in "${expected[@]}"; do
  grep -q -- "$path\$" <<<"$files" || fail "missing: $path"
done
# A developer's tool, and nothing outside the system's folders.
grep -q 'halvik-virtual-headset' <<<"$files" && fail "halvik-virtual-headset is packaged"
grep -vE '^/(usr/|lib/udev/|$)|/$' <<<"$files" | grep . && fail "files outside /usr and udev's folder"

# The programs run as installed (stripped, their libraries resolved) and know their version.
version="$(dpkg-deb -f "$deb" Version)"
for program in halvik-updater-cli halvik-image halvik-updater; do
  got="$("$unpacked/usr/bin/$program" --version 2>&1)" || fail "$program --version failed: $got"
  [ "$got" = "$program ${version%-*}" ] || fail "$program --version: '$got'"
done

# The installed window draws its first frame, offscreen, with its views as the package compiles
# them (ahead of time, to native code; the sanitizer builds keep them as byte code), and QML
# warns of nothing on the way. Its settings, caches and single-instance socket stay in a folder
# of its own; the firmware server is a closed port on loopback.
rc=0
window="$(env XDG_RUNTIME_DIR="$session" XDG_CONFIG_HOME="$session" XDG_CACHE_HOME="$session" \
  XDG_DATA_HOME="$session" QT_QPA_PLATFORM=offscreen HALVIK_UPDATER_EXIT_AFTER_FIRST_FRAME=1 \
  HALVIK_UPDATER_SERVER=http://127.0.0.1:9 \
  timeout 120 "$unpacked/usr/bin/halvik-updater" --simulate 0x3350 2>&1)" || rc=$?
[ "$rc" -eq 0 ] && grep -q '^first frame' <<<"$window" ||
  fail "halvik-updater drew no first frame ($rc): $window"
grep -E 'qrc:/|qml' <<<"$window" && fail "QML warned while halvik-updater started"

# Depends: the shared libraries (dpkg-shlibdeps), and every QML module the window imports,
# which no linker sees.
depends="$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed -E 's/^ +//; s/ .*//')"
for library in libc6 libstdc++6 libqt6core6 libqt6quick6 libssl3; do
  grep -qxF "$library" <<<"$depends" || fail "Depends lacks $library"
done
imports="$(grep -rhoE '^import Qt[A-Za-z0-9.]*' "$source_dir/src/ui" | awk '{print $2}' | sort -u)"
for module in $imports QtQml; do
  package="qml6-module-$(tr 'A-Z.' 'a-z-' <<<"$module")"
  grep -qxF "$package" <<<"$depends" || fail "Depends lacks $package (import $module)"
done

# Recommends: Wayland without XWayland, and Qt's own texts in the window's language.
recommends="$(dpkg-deb -f "$deb" Recommends | tr ',' '\n' | sed -E 's/^ +//; s/ .*//')"
for package in qt6-wayland qt6-translations-l10n; do
  grep -qxF "$package" <<<"$recommends" || fail "Recommends lacks $package"
done

# Software centres offer the package for the headsets' vendor ID, and the udev rule opens
# the same vendor's nodes.
metainfo="$unpacked/usr/share/metainfo/com.halvik.updater.metainfo.xml"
vendor="$(grep -oE 'usb:v[0-9A-F]{4}p\*' "$metainfo" | sed -E 's/usb:v(....)p\*/\1/')"
[ -n "$vendor" ] || fail "no USB modalias in the metainfo"
rule="$(find "$unpacked" -name 70-halvik-headsets.rules)"
grep -q "KERNELS==\"0003:$vendor:\*\", TAG+=\"uaccess\"" "$rule" ||
  fail "the udev rule does not match vendor $vendor"
grep -q "<binary>halvik-updater-cli</binary>" "$metainfo" || fail "metainfo lacks the CLI"

# The man pages are well-formed, and the completion loads.
for page in "$unpacked"/usr/share/man/man1/*.1.gz; do
  warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)"
  [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
done
bash -n "$unpacked/usr/share/bash-completion/completions/halvik-updater-cli" ||
  fail "the bash completion does not parse"

# A distribution updates the updater itself: the package's programs have no self-update, and
# their help, man pages and completion do not offer it.
cli="$unpacked/usr/bin/halvik-updater-cli"
"$cli" --help | grep -q 'self-update' && fail "halvik-updater-cli --help offers self-update"
rc=0
answer="$("$cli" self-update --check 2>&1)" || rc=$?
[ "$rc" -eq 2 ] && grep -q "the distribution's package manager updates the updater" <<<"$answer" ||
  fail "self-update --check answered ($rc): $answer"
for page in halvik-updater halvik-updater-cli; do
  text="$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$unpacked/usr/share/man/man1/$page.1.gz")"
  grep -q 'self-update\|newer version of the updater' <<<"$text" &&
    fail "$page(1) offers self-update"
  grep -q "the distribution's packages" <<<"$text" || fail "$page(1) does not say who updates it"
done
completion="$unpacked/usr/share/bash-completion/completions/halvik-updater-cli"
offered="$(bash -c "source /usr/share/bash-completion/bash_completion 2>/dev/null
  source '$completion'
  COMP_WORDS=(halvik-updater-cli ''); COMP_CWORD=1; COMP_LINE='halvik-updater-cli '
  COMP_POINT=\${#COMP_LINE}; _halvik_updater_cli; echo \"\${COMPREPLY[*]}\"")"
grep -q 'update' <<<"$offered" || fail "the completion offers no commands: '$offered'"
grep -q 'self-update' <<<"$offered" && fail "the completion offers self-update"

# Only Debian's copyright file carries the licences in the package.
grep -q '^License: OFL-1.1$' "$unpacked/usr/share/doc/halvik-updater/copyright" ||
  fail "copyright lacks the fonts' licence"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s) in $deb" >&2
  exit 1
fi
echo "package contents: ok ($deb)"
