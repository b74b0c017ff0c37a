# Shared by run.sh and test.sh: installs the Debian packages that are missing and builds
# the program into build/. Source it; it defines functions only.

# What the program needs to build and run. The xkbcommon headers are an optional dependency
# of Qt's Gui module; with them installed, configuring finds it rather than reporting it
# missing.
RUN_PACKAGES=(
    cmake g++ ninja-build pkg-config
    qt6-base-dev libgl-dev libxkbcommon-dev libxcb1-dev libsndfile1-dev libpulse-dev
    qt6-translations-l10n fonts-liberation fonts-dejavu-core
)
# What the tests need besides: a virtual display with a small window manager, a software
# sound server with its recorder, tools that drive and photograph the real window, and the
# XFixes headers for reading back the pointer the display shows; the validators of the menu
# entry, the AppStream data and the package, and the renderer of the icon; a Wayland
# compositor with XWayland, and Qt's Wayland platform, which the program would take there
# if its launcher did not ask for X11; the screen reader with the accessibility bus and its
# Python binding, and the speech synthesiser whose Russian voice the window tests read the
# program's spoken texts with; D-Bus's X11 launcher (the sound tests must hold with it
# installed), and a load generator to show that the tests that record sound hold on a busy
# machine; the formatter and the two linters; the debugger that shows where a program that
# does not end waits; the access-list tools, to give a settings file an access list that a
# save must keep; sox, which synthesises the sound cues (a test remakes them and compares);
# the PDF readers that read back the progress report.
TEST_PACKAGES=(
    xvfb xauth openbox xfwm4 metacity dbus xdotool x11-utils imagemagick xclip
    pulseaudio pulseaudio-utils
    libxfixes-dev
    clang libclang-rt-14-dev
    desktop-file-utils appstream lintian librsvg2-bin
    weston xwayland qt6-wayland
    orca at-spi2-core python3-pyatspi procps espeak-ng
    dbus-x11 stress-ng
    clang-format clang-tidy cppcheck
    gdb
    acl sox poppler-utils
)
# What building the Debian package needs besides RUN_PACKAGES: dpkg-shlibdeps finds the
# libraries the program links, and gzip packs the manual and the changelog.
PACKAGE_PACKAGES=(dpkg-dev gzip file)

missing_packages() {
    local package
    for package in "$@"; do
        dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null | grep -qx installed || echo "$package"
    done
}

install_packages() {
    local missing
    missing=$(missing_packages "$@")
    [ -z "$missing" ] && return 0
    local runner=()
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null 2>&1; then
            runner=(sudo)
        else
            echo "Нужны пакеты Debian, а прав на их установку нет (нужен root или sudo):" >&2
            echo "  apt-get install $(echo $missing)" >&2
            return 1
        fi
    fi
    echo "Устанавливаю пакеты: $(echo $missing)"
    export DEBIAN_FRONTEND=noninteractive
    # A fresh machine may have no package lists yet.
    if ! "${runner[@]}" apt-get install -y --no-install-recommends $missing; then
        "${runner[@]}" apt-get update
        "${runner[@]}" apt-get install -y --no-install-recommends $missing
    fi
}

# configure_build [CMAKE OPTION...]: configures build/; build_program also builds every target
# in it, the tests too.
configure_build() {
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
}

build_program() {
    configure_build "$@"
    cmake --build build
}
