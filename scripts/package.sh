#!/usr/bin/env bash
# Builds the four Debian packages (torix-lineview, torix-cli, torix-sim,
# torix-gateway) from the files git tracks, with dpkg-buildpackage and
# debhelper, into build-deb/ (or the folder given as the first argument).
# Install with: sudo apt install ./build-deb/torix-lineview_*.deb
# JOBS sets how many compilers run at once (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build-deb}")
bash scripts/setup.sh
version=$(dpkg-parsechangelog -S Version)
upstream=${version%-*}
# A tree of its own below the output folder: the package is built from what
# git tracks (with the working tree's changes), never from build folders
# lying about, and the checkout stays untouched.
work="$out/src"
rm -rf "$work"
mkdir -p "$work/torix-lineview-$upstream"
git ls-files -z | tar --null -T - -cf - | tar -xf - -C "$work/torix-lineview-$upstream"
# The upstream tarball the source package is made against, without debian/.
tar --sort=name --mtime="@$(dpkg-parsechangelog -S Timestamp)" --owner=0 --group=0 --numeric-owner \
  --exclude="torix-lineview-$upstream/debian" -C "$work" -cJf "$work/torix-lineview_$upstream.orig.tar.xz" \
  "torix-lineview-$upstream"
(cd "$work/torix-lineview-$upstream" &&
  DEB_BUILD_OPTIONS="parallel=${JOBS:-$(nproc)} ${DEB_BUILD_OPTIONS:-}" dpkg-buildpackage -us -uc >"$work/build.log" 2>&1) ||
  { tail -n 40 "$work/build.log"; echo "package build failed; the whole log is $work/build.log" >&2; exit 1; }
find "$out" -maxdepth 1 -name '*.deb' -delete
mv "$work"/*.deb "$work"/*.changes "$work"/*.dsc "$work"/*.buildinfo "$work"/*.debian.tar.* "$work"/*.orig.tar.* "$out"/
ls -1 "$out"/*.deb
