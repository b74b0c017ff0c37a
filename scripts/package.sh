#!/usr/bin/env bash
# Builds the Debian package of Цифроход: installs what the build needs, builds the program
# into build/ and runs CPack, which installs it under /usr into a staging folder, takes the
# library dependencies from dpkg-shlibdeps and writes build/package/tsifrokhod_VERSION_ARCH.deb.
# Install the result with: sudo apt-get install ./build/package/tsifrokhod_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/setup.sh

install_packages "${RUN_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"
build_program
rm -rf build/package
cpack -G DEB --config build/CPackConfig.cmake -B build/package
rm -rf build/package/_CPack_Packages
for deb in build/package/*.deb; do
    echo "$deb: $(stat -c %s "$deb") bytes, $(dpkg-deb -f "$deb" Installed-Size) KiB installed"
done
