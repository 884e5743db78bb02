#!/usr/bin/env bash
# Checks what the Debian package (built by build_package.sh) declares and
# holds, that lintian (pedantic) finds no error or warning, that the
# program is stripped and hardened, and that the AppStream data, the desktop
# entry and the icons are what software centres accept (appstreamcli compose
# on the unpacked package). As root, also lets dpkg check that it would
# install here. Usage: deb_package_test.sh PACKAGE-DIR
set -euo pipefail
deb=$(ls "$1"/*.deb)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "$*"; exit 1; }

depends=$(dpkg-deb -f "$deb" Depends)
for need in libqt6widgets6 libqt6gui6 qt6-qpa-plugins fonts-ipafont-gothic; do
  [[ $depends == *"$need"* ]] || fail "Depends lacks $need: $depends"
done
[ "$(dpkg-deb -f "$deb" Version)" = 0.0.4.1 ] || fail "wrong version"
contents=$(dpkg-deb -c "$deb")
files=(./usr/bin/tovela ./usr/share/applications/org.tovela.Tovela.desktop
       ./usr/share/metainfo/org.tovela.Tovela.metainfo.xml
       ./usr/share/icons/hicolor/scalable/apps/tovela.svg
       ./usr/share/man/man1/tovela.1.gz
       ./usr/share/doc/tovela/copyright ./usr/share/doc/tovela/changelog.gz)
for size in 16 24 32 48 64 128 256; do
  files+=("./usr/share/icons/hicolor/${size}x${size}/apps/tovela.png")
done
for f in "${files[@]}"; do
  grep -qF " $f" <<<"$contents" || fail "package lacks $f"
done

# Lintian: errors and warnings fail; information and pedantic tags are shown.
lintian --pedantic --info --fail-on error,warning "$deb" > "$out/lintian.log" 2>&1 \
  || { cat "$out/lintian.log"; fail "lintian reports errors or warnings"; }
grep -E '^[EW]: ' "$out/lintian.log" && fail "lintian reports errors or warnings"
grep -E '^[IPX]: ' "$out/lintian.log" || true

root=$out/root
dpkg-deb -x "$deb" "$root"
exe=$root/usr/bin/tovela

# Stripped and hardened: no symbol table, position-independent, full RELRO
# (bind now), stack protector and fortified calls in use.
readelf -S "$exe" | grep -q '\.symtab' && fail "the program is not stripped"
readelf -h "$exe" | grep -q 'Type:.*DYN' || fail "the program is not position-independent"
readelf -l "$exe" | grep -q GNU_RELRO || fail "the program lacks RELRO"
readelf -d "$exe" | grep -qE 'BIND_NOW|FLAGS.*NOW' || fail "the program is not bound now"
symbols=$(readelf --dyn-syms -W "$exe")
grep -q '__stack_chk_fail' <<<"$symbols" || fail "the program has no stack protector"
grep -qE '__[a-z0-9_]+_chk(@|$| )' <<<"$symbols" || fail "the program calls no fortified function"

# The desktop entry and the AppStream data, as the package holds them.
desktop-file-validate "$root/usr/share/applications/org.tovela.Tovela.desktop" \
  | tee "$out/desktop.log"
[ ! -s "$out/desktop.log" ] || fail "desktop-file-validate has remarks"
appstreamcli validate --pedantic --no-net "$root/usr/share/metainfo/org.tovela.Tovela.metainfo.xml" \
  > "$out/validate.log" 2>&1 || { cat "$out/validate.log"; fail "appstreamcli validate fails"; }
grep -E '^[EW]: ' "$out/validate.log" && fail "appstreamcli validate reports errors or warnings"
grep -E '^[IP]: ' "$out/validate.log" || true

# What a software centre gets: the component with an icon of 64 px and more.
appstreamcli compose --no-net --print-report=full --prefix=/usr --origin=tovela \
  --result-root="$out/compose" "$root" > "$out/compose.log" 2>&1 \
  || { cat "$out/compose.log"; fail "appstreamcli compose fails"; }
sed 's/\x1b\[[0-9;]*m//g' "$out/compose.log" | grep -E '^ *[EW]: ' \
  && { cat "$out/compose.log"; fail "appstreamcli compose reports errors or warnings"; }
catalog=$(find "$out/compose" -name '*.xml.gz' | head -n 1)
[ -n "$catalog" ] || { cat "$out/compose.log"; fail "appstreamcli compose wrote no catalog"; }
zcat "$catalog" | grep -q '<id>org.tovela.Tovela</id>' || fail "the catalog lacks the component"
zcat "$catalog" | grep -qE '<icon type="cached"[^>]*(width="(64|128)")' || fail "the catalog lacks a cached icon"

if [ "$(id -u)" -eq 0 ]; then
  dpkg --dry-run -i "$deb" > /dev/null
fi
echo "package $(basename "$deb") is lintian-clean, hardened, and composes for software centres"
