#!/usr/bin/env bash
# Builds the Debian packages twice from two different folders and checks
# them as a maintainer would: byte-identical builds, lintian clean (errors and
# warnings), four packages each holding its own files, the gateway's unit
# with its maintainer scripts but neither enabled nor started, every program
# hardened, the command-line tool and the gateway without Qt's widgets, and
# the programs starting from an unpacked root.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build-deb/check}")
fail() { echo "package check: $*" >&2; exit 1; }

# REUSE=1 checks the packages of the last run again without building them.
if [ "${REUSE:-0}" != 1 ]; then
  rm -rf "$out"
  # Without a compiler cache: the second build must compile everything again
  # to show that it comes out the same.
  export CCACHE_DISABLE=1
  bash scripts/package.sh "$out/a" >/dev/null
  bash scripts/package.sh "$out/b" >/dev/null
fi
rm -rf "$out/control" "$out/root" "$out/home"
version=$(dpkg-parsechangelog -S Version)
arch=$(dpkg --print-architecture)

# Reproducible: the same commit built in another folder gives the same bytes.
for deb in "$out"/a/*.deb; do
  cmp -s "$deb" "$out/b/$(basename "$deb")" || fail "$(basename "$deb") differs between two builds"
done

lintian --fail-on error,warning "$out/a/torix-lineview_${version}_${arch}.changes" 2>&1 |
  grep -v '^running with root privileges' || true
lintian --fail-on error,warning "$out/a/torix-lineview_${version}_${arch}.changes" >/dev/null 2>&1 ||
  fail "lintian reports errors or warnings"

deb() { echo "$out/a/$1_${version}_${arch}.deb"; }
holds() {
  local package=$1; shift
  local listing
  listing=$(dpkg-deb -c "$(deb "$package")" | awk '{print $6}' | sed 's#^\./#/#')
  for file in "$@"; do
    grep -qx -- "$file" <<<"$listing" || fail "$package lacks $file"
  done
}
holds torix-lineview /usr/bin/TORIX-LineView /usr/lib/torix-lineview/TORIX-LineView \
  /usr/lib/torix-lineview/TORIX-LineViewV40.uir /usr/lib/torix-lineview/logo_brand1.bmp \
  /usr/lib/torix-lineview/logo_brand2.bmp /usr/lib/torix-lineview/logo_brand3.bmp \
  /usr/share/applications/torix-lineview.desktop \
  /usr/share/icons/hicolor/scalable/apps/torix-lineview.svg /usr/share/man/man1/TORIX-LineView.1.gz \
  /usr/share/doc/torix-lineview/copyright
holds torix-cli /usr/bin/torix-cli /usr/share/man/man1/torix-cli.1.gz /usr/share/doc/torix-cli/copyright
holds torix-sim /usr/bin/torix-sim /usr/share/man/man1/torix-sim.1.gz /usr/share/doc/torix-sim/copyright
holds torix-gateway /usr/bin/torix-gateway /usr/share/man/man1/torix-gateway.1.gz \
  /usr/share/doc/torix-gateway/examples/gateway.ini /lib/systemd/system/torix-gateway.service \
  /usr/share/doc/torix-gateway/copyright
# Each program in one package only.
for package in torix-cli torix-sim torix-gateway; do
  dpkg-deb -c "$(deb "$package")" | grep -q 'TORIX-LineView' && fail "$package carries the window"
done
dpkg-deb -c "$(deb torix-lineview)" | grep -q -E 'torix-(cli|sim|gateway)$|systemd' &&
  fail "torix-lineview carries another program"

# The unit's maintainer scripts are there; none enables or starts it.
control="$out/control"
dpkg-deb -e "$(deb torix-gateway)" "$control"
for script in preinst postinst postrm; do
  grep -q "'torix-gateway.service'" "$control/$script" || fail "torix-gateway's $script does not handle its unit"
done
grep -q -E "deb-systemd-invoke (start|restart)|systemctl (start|enable)" "$control/postinst" &&
  fail "torix-gateway's postinst starts its service"
# An enable only where the administrator had enabled it before (an upgrade).
[ "$(grep -c 'deb-systemd-helper enable' "$control/postinst")" -le "$(grep -c 'was-enabled' "$control/postinst")" ] ||
  fail "torix-gateway's postinst enables its service"

for package in torix-cli torix-gateway; do
  dpkg-deb -f "$(deb "$package")" Depends | grep -q -E 'libqt6(widgets|gui)6' &&
    fail "$package depends on Qt's widgets"
done

root="$out/root"
for package in torix-lineview torix-cli torix-sim torix-gateway; do dpkg -x "$(deb "$package")" "$root"; done
# Control-flow protection cannot show in any program linked on Debian 12:
# glibc's crt1.o carries no IBT/SHSTK mark, so the linker drops the
# program's mark although its own code is built with -fcf-protection.
for program in usr/lib/torix-lineview/TORIX-LineView usr/bin/torix-cli usr/bin/torix-sim usr/bin/torix-gateway; do
  hardening-check --quiet --nocfprotection "$root/$program" ||
    { hardening-check "$root/$program"; fail "$program is not hardened"; }
done

# As installed: the program's folder is not the user's to write.
chmod -R a-w "$root/usr/lib/torix-lineview"
home="$out/home"
mkdir -p "$home"
export HOME="$home" XDG_CONFIG_HOME= QT_QPA_PLATFORM=offscreen
"$root/usr/bin/TORIX-LineView" --demo --screenshot "$out/shot.png" >"$out/run.log" 2>&1 ||
  fail "the window did not start from the unpacked root (see $out/run.log)"
[ "$(stat -c %s "$out/shot.png")" -gt 1000 ] || fail "the window's screenshot is empty"
"$root/usr/bin/torix-sim" --help >/dev/null || fail "torix-sim does not start"
"$root/usr/bin/torix-gateway" --help >/dev/null || fail "torix-gateway does not start"
# The command-line tool gets as far as the connection (nobody listens on port 1).
set +e
"$root/usr/bin/torix-cli" --tcp 127.0.0.1:1 identify 2>"$out/cli.err"
status=$?
set -e
[ "$status" -eq 1 ] || fail "torix-cli identify against a closed port exited $status"
grep -q '^torix-cli: FailedToConnect' "$out/cli.err" || fail "torix-cli said: $(cat "$out/cli.err")"
chmod -R u+w "$root"
echo "package check: four packages, reproducible, lintian clean, hardened"
