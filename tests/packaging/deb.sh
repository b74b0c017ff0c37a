#!/usr/bin/env bash
# The Debian package: built with CPack, its files and control data, lintian; then installed
# twice. First into a clean Debian 12 root of the test's own, made of the essential packages
# and exactly what apt resolves for the package on a system with nothing installed (without
# the recommended ones): the menu entry's command runs there, in a chroot, to the main
# window with its start cue heard. Then with apt-get on this machine, as a user would; the
# menu entry is in place, its command runs as a pupil, and apt-get purge removes it all.
. "$(dirname "$0")/lib.sh"
packaging_begin "$@"
need_sound_server
[ "$(id -u)" -eq 0 ] || fail "installing a package and making a chroot need root (CI runs the tests as root)"

# --- the package ---
cpack -G DEB --config "$BUILD_DIR/CPackConfig.cmake" -B "$WORK/package" >"$WORK/cpack.log" 2>&1 ||
    fail "cpack -G DEB failed: $(cat "$WORK/cpack.log")"
debs=("$WORK"/package/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single package: ${debs[*]}"
deb=${debs[0]}
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(basename "$deb")" = "tsifrokhod_$(field Version)_$(dpkg --print-architecture).deb" ] ||
    fail "the package file is called $(basename "$deb")"
note "$(basename "$deb"): $(stat -c %s "$deb") bytes, Installed-Size $(field Installed-Size) KiB"
note "Depends: $(field Depends)"
note "Recommends: $(field Recommends)"

# The libraries the program links, as dpkg-shlibdeps names them, and the font it names.
depends=$(field Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//')
for package in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libpulse0 libsndfile1 libxcb1 fonts-liberation; do
    grep -qx "$package" <<<"$depends" || fail "the package does not depend on $package: $(field Depends)"
done
field Depends | grep -q 'libqt6core6 (>= ' || fail "the Qt dependency has no version: dpkg-shlibdeps did not run?"

# Its files: the same as `cmake --install --prefix /usr`, all root's, nothing outside /usr.
dpkg-deb --extract "$deb" "$WORK/unpacked"
expected_files | sed 's|^|usr/|' >"$WORK/expected-files"
files_under "$WORK/unpacked" >"$WORK/package-files"
diff -u "$WORK/expected-files" "$WORK/package-files" >"$WORK/files.diff" ||
    fail "the package holds other files than expected (- missing, + unexpected): $(cat "$WORK/files.diff")"
owners=$(dpkg-deb --contents "$deb" | awk '{ print $2 }' | sort -u)
[ "$owners" = root/root ] || fail "the package's files belong to $owners"
note "the package holds the $(wc -l <"$WORK/package-files") files of the installation, under /usr, owned by root"

lintian --fail-on error --tag-display-limit 0 --display-info "$deb" >"$WORK/lintian.log" 2>&1 ||
    fail "lintian: $(cat "$WORK/lintian.log")"
grep -q '^E: ' "$WORK/lintian.log" && fail "lintian reports errors: $(cat "$WORK/lintian.log")"
note "lintian: $(grep -c '^[EWI]: ' "$WORK/lintian.log" || true) remarks, no error"
grep '^[EWI]: ' "$WORK/lintian.log" | sed 's/^/    /' || true

# --- a clean Debian 12 root ---
# apt sees a system with nothing installed (an empty status file) and resolves the package
# with the essential packages, which every Debian system has and no package names.
clean=$WORK/clean-root
mkdir -p "$WORK/archives/partial" "$clean"
: >"$WORK/empty-status"
essential=$(dpkg-query -W -f='${Package} ${Essential}\n' | awk '$2 == "yes" { print $1 }')
apt_clean=(-o Dir::State::status="$WORK/empty-status" -o Dir::Cache::archives="$WORK/archives"
    --no-install-recommends)
apt-get --print-uris -qq "${apt_clean[@]}" install "$deb" $essential >"$WORK/uris" 2>"$WORK/apt.log" ||
    fail "apt cannot resolve the package on an empty system: $(cat "$WORK/apt.log")"
# What this machine has downloaded before need not be fetched again.
awk '{ print $2 }' "$WORK/uris" | while read -r file; do
    if [ -f "/var/cache/apt/archives/$file" ]; then
        ln "/var/cache/apt/archives/$file" "$WORK/archives/" 2>/dev/null ||
            cp "/var/cache/apt/archives/$file" "$WORK/archives/"
    fi
done
apt-get install --download-only -y -qq "${apt_clean[@]}" "$deb" $essential >>"$WORK/apt.log" 2>&1 ||
    fail "cannot download what the package needs: $(cat "$WORK/apt.log")"
packages=("$WORK"/archives/*.deb)
for file in "${packages[@]}" "$deb"; do
    dpkg-deb --extract "$file" "$clean" || fail "cannot unpack $file"
done
note "a clean root: the $(wc -l <<<"$essential") essential packages with what they and the package need," \
    "${#packages[@]} packages in all, $(du -sm "$clean" | cut -f1) MB unpacked"
# What the maintainer scripts would have done that the program relies on: the libraries'
# cache, /dev/null, the accounts.
ldconfig -r "$clean" >>"$WORK/apt.log" 2>&1 || fail "ldconfig -r in the clean root failed: $(cat "$WORK/apt.log")"
mkdir -p "$clean/dev" "$clean/tmp" "$clean/home/pupil" "$clean/run/pulse"
mknod -m 666 "$clean/dev/null" c 1 3
chmod 1777 "$clean/tmp"
printf 'root:x:0:0:root:/root:/bin/sh\npupil:x:4242:4242:pupil:/home/pupil:/usr/sbin/nologin\n' >"$clean/etc/passwd"
printf 'root:x:0:\npupil:x:4242:\n' >"$clean/etc/group"
chown 4242:4242 "$clean/home/pupil"
mkdir -m 700 "$clean/run/user-4242"
chown 4242:4242 "$clean/run/user-4242"
chmod 755 "$clean/run/pulse"
module=$(pactl load-module module-native-protocol-unix auth-anonymous=1 socket="$clean/run/pulse/native") ||
    fail "cannot open the sound server to the clean root"
at_end "pactl unload-module $module"

clean_entry=$clean/usr/share/applications/$APP_ID.desktop
[ -f "$clean_entry" ] || fail "the clean root has no menu entry $APP_ID.desktop"
clean_command=$(desktop_exec "$clean_entry")
[ "$clean_command" = /usr/libexec/tsifrokhod/tsifrokhod-launcher ] || fail "the entry runs \"$clean_command\""
# The X display is reached through its abstract socket, which a chroot does not hide.
start_recording "$WORK/clean-root.raw"
env -i HOME=/home/pupil USER=pupil LOGNAME=pupil PATH=/usr/bin:/bin LANG=C.UTF-8 DISPLAY="$DISPLAY" \
    XDG_RUNTIME_DIR=/run/user-4242 PULSE_SERVER=unix:/run/pulse/native \
    "$(command -v chroot)" --userspec=4242:4242 "$clean" /bin/sh -c 'cd /home/pupil && exec "$0"' "$clean_command" \
    >>"$WORK/program.log" 2>&1 &
PROGRAM_PID=$!
main=$(wait_main_window)
expect_start_cue "the menu entry in the clean root"
stop_recording
screenshot "$main" "$WORK/clean-root.png"
close_main_window "$main"
folder=$clean/home/pupil/.local/share/tsifrokhod
expect_file "$folder/option.dat" "$DEFAULT_OPTIONS"
[ "$(readlink "$folder/sound")" = /usr/share/tsifrokhod/sound ] ||
    fail "sound in the pupil's folder of the clean root: $(ls -ld "$folder/sound")"
note "in the clean root the menu entry's command opens the main window with the start cue;" \
    "option.dat in /home/pupil/.local/share/tsifrokhod, sound -> /usr/share/tsifrokhod/sound"

# --- apt-get install on this machine ---
was_installed=$(dpkg-query -W -f='${db:Status-Status}' tsifrokhod 2>/dev/null || true)
export DEBIAN_FRONTEND=noninteractive
apt_lock=(-o DPkg::Lock::Timeout=300)
# A copy installed before the test stays installed, in this build's version.
[ "$was_installed" = installed ] ||
    at_end "if dpkg-query -W tsifrokhod; then apt-get purge -y ${apt_lock[*]} tsifrokhod; fi"
apt-get install -y "${apt_lock[@]}" "$deb" >"$WORK/apt-install.log" 2>&1 ||
    fail "apt-get install $(basename "$deb") failed: $(cat "$WORK/apt-install.log")"
[ "$(dpkg-query -W -f='${db:Status-Status} ${Version}' tsifrokhod)" = "installed $(field Version)" ] ||
    fail "after apt-get install, dpkg says: $(dpkg-query -W -f='${db:Status-Status} ${Version}' tsifrokhod)"
dpkg-query -L tsifrokhod | while read -r path; do [ -d "$path" ] || echo "${path#/}"; done |
    LC_ALL=C sort >"$WORK/dpkg-files"
diff -u "$WORK/expected-files" "$WORK/dpkg-files" >"$WORK/files.diff" ||
    fail "dpkg lists other files than expected: $(cat "$WORK/files.diff")"
entry=/usr/share/applications/$APP_ID.desktop
desktop-file-validate "$entry" || fail "the installed menu entry does not validate"
command -v tsifrokhod >/dev/null || fail "tsifrokhod is not on the PATH after installing"
man -w tsifrokhod >/dev/null 2>&1 || fail "man finds no manual page for tsifrokhod"
[ "$(LC_ALL=C.UTF-8 man -L ru -w tsifrokhod 2>&1)" = /usr/share/man/ru/man1/tsifrokhod.1.gz ] ||
    fail "man -L ru finds $(LC_ALL=C.UTF-8 man -L ru -w tsifrokhod 2>&1), not the Russian manual page"
LC_ALL=C.UTF-8 man -L ru -P cat tsifrokhod 2>&1 | grep -qF "тренажёр таблицы умножения" ||
    fail "man -L ru tsifrokhod shows: $(LC_ALL=C.UTF-8 man -L ru -P cat tsifrokhod 2>&1 | head -n 5)"
note "apt-get install: dpkg lists the $(wc -l <"$WORK/dpkg-files") files; the menu entry is $entry"

make_pupil
start_recording "$WORK/installed.raw"
pupil_start "$PUPIL_HOME" "$(desktop_exec "$entry")"
main=$(wait_main_window)
expect_start_cue "the installed menu entry"
stop_recording
close_main_window "$main"
expect_file "$PUPIL_HOME/.local/share/tsifrokhod/option.dat" "$DEFAULT_OPTIONS"
[ "$(readlink "$PUPIL_HOME/.local/share/tsifrokhod/sound")" = /usr/share/tsifrokhod/sound ] ||
    fail "sound in the pupil's folder: $(ls -ld "$PUPIL_HOME/.local/share/tsifrokhod/sound")"
note "the installed menu entry, run by the pupil from its home folder: main window, start cue, its own folder"

if [ "$was_installed" != installed ]; then
    apt-get purge -y "${apt_lock[@]}" tsifrokhod >"$WORK/apt-purge.log" 2>&1 ||
        fail "apt-get purge failed: $(cat "$WORK/apt-purge.log")"
    left=$(while read -r path; do if [ -e "/$path" ]; then echo "/$path"; fi; done <"$WORK/dpkg-files")
    [ -z "$left" ] || fail "apt-get purge left: $left"
    dpkg-query -W -f='${db:Status-Status}' tsifrokhod 2>/dev/null | grep -qx installed &&
        fail "dpkg still lists tsifrokhod as installed"
    [ -f "$PUPIL_HOME/.local/share/tsifrokhod/option.dat" ] || fail "purging removed the pupil's settings"
    note "apt-get purge removed every file; the pupil's own folder stays"
fi
