#!/usr/bin/env bash
# `cmake --install --prefix`: the installed files, the menu entry and the AppStream data as
# their validators see them, the icon in every size; then the menu entry's command run by a
# pupil's account from its home folder and from /, which keeps option.dat in the pupil's
# own folder and plays the installed sounds, and the installed program run by hand in a
# folder of one's own, which keeps working there; with a home folder it may not write to, the
# launcher says so and the program works in the current folder.
. "$(dirname "$0")/lib.sh"
packaging_begin "$@"
need_sound_server

prefix=$WORK/prefix
install_tree "$prefix"

# --- the installed files ---
expected_files >"$WORK/expected-files"
files_under "$prefix" >"$WORK/installed-files"
diff -u "$WORK/expected-files" "$WORK/installed-files" >"$WORK/files.diff" ||
    fail "the installation holds other files than expected (- missing, + unexpected): $(cat "$WORK/files.diff")"
note "cmake --install put $(wc -l <"$WORK/installed-files") files under the prefix"

for file in bin/tsifrokhod libexec/tsifrokhod/tsifrokhod-launcher; do
    [ -x "$prefix/$file" ] || fail "$file is not executable"
done
for file in $(cd "$SOURCE_DIR/assets/sound" && echo *.wav); do
    cmp -s "$SOURCE_DIR/assets/sound/$file" "$prefix/share/tsifrokhod/sound/$file" ||
        fail "the installed $file differs from assets/sound/$file"
done

entry=$prefix/share/applications/$APP_ID.desktop
metainfo=$prefix/share/metainfo/$APP_ID.metainfo.xml
if ! desktop-file-validate "$entry" >"$WORK/desktop.log" 2>&1 || [ -s "$WORK/desktop.log" ]; then
    fail "desktop-file-validate: $(cat "$WORK/desktop.log")"
fi
note "desktop-file-validate $(basename "$entry"): no remarks"
appstreamcli validate --no-net "$metainfo" >"$WORK/appstream.log" 2>&1 ||
    fail "appstreamcli validate --no-net: $(cat "$WORK/appstream.log")"
! grep -E '^(E|W):' "$WORK/appstream.log" || fail "appstreamcli has errors or warnings: $(cat "$WORK/appstream.log")"
appstreamcli validate-tree --no-net "$prefix" >"$WORK/appstream-tree.log" 2>&1 ||
    fail "appstreamcli validate-tree --no-net: $(cat "$WORK/appstream-tree.log")"
note "appstreamcli validate --no-net: $(tail -n1 "$WORK/appstream.log")"
sed 's/^/    /' "$WORK/appstream.log"

key() { sed -n "s/^$1=//p" "$entry"; }
[ "$(key Name)" = "Цифроход" ] || fail "the entry's Name is \"$(key Name)\""
[ "$(key Categories)" = "Education;Math;" ] || fail "the entry's Categories are \"$(key Categories)\""
[ "$(key Icon)" = tsifrokhod ] || fail "the entry's Icon is \"$(key Icon)\", not the installed icon's name"
for k in Comment GenericName Keywords; do
    key "$k" | LC_ALL=C.UTF-8 grep -qP '[\x{0430}-\x{044F}]' || fail "the entry's $k is not in Russian: \"$(key "$k")\""
done
grep -q "<launchable type=\"desktop-id\">$APP_ID.desktop</launchable>" "$metainfo" ||
    fail "the AppStream data does not name the menu entry $APP_ID.desktop"
grep -q '<content_rating type="oars-1.1"' "$metainfo" || fail "the AppStream data has no OARS content rating"
grep -q '<image>[^<]*/docs/main-window.png</image>' "$metainfo" || fail "the AppStream data does not show the README's screenshot"
command=$(desktop_exec "$entry")
[ "$command" = "$prefix/libexec/tsifrokhod/tsifrokhod-launcher" ] ||
    fail "the entry runs \"$command\", not the launcher installed under the prefix"

# Every size of the icon is that size, and the committed pictures are what the drawings give.
bash "$SOURCE_DIR/packaging/icons/make_icons.sh" "$WORK/icons"
for size in 16 22 24 32 48 64 128 256; do
    icon=$prefix/share/icons/hicolor/${size}x${size}/apps/tsifrokhod.png
    [ "$(identify -format '%wx%h' "$icon")" = "${size}x${size}" ] || fail "the ${size} px icon is $(identify -format '%wx%h' "$icon")"
    difference=$(compare -metric AE "$icon" "$WORK/icons/${size}x${size}/apps/tsifrokhod.png" null: 2>&1 || true)
    [ "$difference" = 0 ] || fail "the ${size} px icon differs from its drawing in $difference pixels: run packaging/icons/make_icons.sh"
done
note "the icon: 16, 22, 24, 32, 48, 64, 128 and 256 px, each as drawn, and scalable"

# --- the manual, in English and in Russian ---
# man_page LANGUAGE: the manual page man finds under the prefix for that language, rendered.
man_page() {
    MANPATH="$prefix/share/man" LC_ALL=C.UTF-8 MANWIDTH=100 man -L "$1" -P cat tsifrokhod 2>"$WORK/man-$1.log"
}
for language in en ru; do
    found=$(MANPATH="$prefix/share/man" LC_ALL=C.UTF-8 man -L "$language" -w tsifrokhod 2>&1) ||
        fail "man -L $language finds no manual page under the prefix: $found"
    expected=$prefix/share/man/man1/tsifrokhod.1.gz
    [ "$language" = en ] || expected=$prefix/share/man/$language/man1/tsifrokhod.1.gz
    [ "$found" = "$expected" ] || fail "man -L $language finds $found, not $expected"
    man_page "$language" >"$WORK/man-$language.txt" || fail "man -L $language tsifrokhod failed: $(cat "$WORK/man-$language.log")"
    [ ! -s "$WORK/man-$language.log" ] || fail "man -L $language tsifrokhod warns: $(cat "$WORK/man-$language.log")"
    zcat "$expected" | grep -qF ".IR $prefix/libexec/tsifrokhod/tsifrokhod-launcher ," ||
        fail "the $language manual does not name the installed launcher: $(zcat "$expected")"
    grep -qE '^ +F2 ' "$WORK/man-$language.txt" || fail "the $language manual does not list F2"
done
grep -qF "тренажёр таблицы умножения" "$WORK/man-ru.txt" || fail "the Russian manual reads: $(head -n 5 "$WORK/man-ru.txt")"
grep -qF "times tables drill" "$WORK/man-en.txt" || fail "the English manual reads: $(head -n 5 "$WORK/man-en.txt")"
note "man -L ru and man -L en find and render the Russian and the English manual page"

# --- the menu entry, run by a pupil ---
make_pupil
folder=$PUPIL_HOME/.local/share/tsifrokhod
root_had_options=$([ -e /option.dat ] && echo yes || echo no)

# From the home folder, as a menu usually starts programs.
start_recording "$WORK/home.raw"
pupil_start "$PUPIL_HOME" "$command"
main=$(wait_main_window)
expect_start_cue "the menu entry started in the home folder"
stop_recording
[ -z "$(dialog_windows "$MAIN_TITLE")" ] || fail "the menu entry started in the home folder shows a warning"
close_main_window "$main"
expect_file "$folder/option.dat" "$DEFAULT_OPTIONS"
[ "$(stat -c %U "$folder/option.dat")" = "$PUPIL" ] || fail "option.dat belongs to $(stat -c %U "$folder/option.dat"), not to the pupil"
[ -L "$folder/sound" ] && [ "$(readlink -f "$folder/sound")" = "$(readlink -f "$prefix/share/tsifrokhod/sound")" ] ||
    fail "sound in the pupil's folder is not a link to the installed sounds: $(ls -ld "$folder/sound" 2>&1)"
[ ! -e "$PUPIL_HOME/option.dat" ] || fail "option.dat was written into the home folder"
note "from the home folder: the start cue, option.dat in $folder, sound -> $(readlink "$folder/sound")"

# From /, where a pupil may not write: no warning, and the settings are saved.
start_recording "$WORK/root.raw"
pupil_start / "$command"
main=$(wait_main_window)
expect_start_cue "the menu entry started in /"
stop_recording
[ -z "$(dialog_windows "$MAIN_TITLE")" ] || fail "the menu entry started in / shows a warning"
read -r _ _ width height <<<"$(client_geometry "$main")"
click "$main" $((width - 2 - 16)) $((height - 5 - 16))
settings=$(wait_for dialog "$SETTINGS_TITLE")
read -r _ _ width height <<<"$(client_geometry "$settings")"
# The focus starts on the start cue's check box; the door saves and closes.
keys "$settings" space
click "$settings" $((244 + (width - 244) / 2)) $((238 + (height - 238) / 2))
wait_gone "$settings"
expect_file "$folder/option.dat" $'255,0,1,1,99\r\n'
close_main_window "$main"
[ "$root_had_options" = yes ] || [ ! -e /option.dat ] || fail "option.dat appeared in /"
note "from /: no warning, the start cue switched off in the settings and saved in the pupil's folder"

# The next start from / goes by the saved settings: a silent start, the wrong-answer cue on.
start_recording "$WORK/root-again.raw"
pupil_start / "$command"
main=$(wait_main_window)
record_for 2500
[ -z "$(bursts)" ] || fail "with the start cue switched off, the start from / sounded: $(describe_bursts)"
answer "$main" 99
wait_bursts 1
record_for 300
stop_recording
[ "$(recorded_cues)" = bum ] || fail "a wrong answer after the silent start should sound bum.wav once, got: $(describe_bursts)"
close_main_window "$main"
expect_file "$folder/option.dat" $'255,0,1,1,99\r\n'
note "started from / again: the saved settings hold (silent start, then the wrong-answer cue)"

# The pupil's own sounds: a folder put in place of the link is kept and played.
rm "$folder/sound"
mkdir "$folder/sound"
cp "$prefix/share/tsifrokhod/sound/bum.wav" "$folder/sound/hello.wav"
chown -R "$PUPIL:" "$folder/sound"
printf '%s' "$DEFAULT_OPTIONS" >"$folder/option.dat"
start_recording "$WORK/own-sounds.raw"
pupil_start "$PUPIL_HOME" "$command"
main=$(wait_main_window)
wait_bursts 1
record_for 300
stop_recording
[ "$(recorded_cues)" = bum ] || fail "with the pupil's own hello.wav (a thud), the start sounded: $(describe_bursts)"
close_main_window "$main"
[ -d "$folder/sound" ] && [ ! -L "$folder/sound" ] || fail "the launcher replaced the pupil's own sound folder"
note "the pupil's own sound folder is kept and played"

# XDG_DATA_HOME names the folder; a link left dangling there is renewed.
data_home=$PUPIL_HOME/data
mkdir -p "$data_home/tsifrokhod"
ln -s /nonexistent/tsifrokhod/sound "$data_home/tsifrokhod/sound"
chown -R "$PUPIL:" "$data_home"
PUPIL_ENV=(XDG_DATA_HOME="$data_home")
start_recording "$WORK/data-home.raw"
pupil_start / "$command"
main=$(wait_main_window)
expect_start_cue "with XDG_DATA_HOME set"
stop_recording
close_main_window "$main"
PUPIL_ENV=()
expect_file "$data_home/tsifrokhod/option.dat" "$DEFAULT_OPTIONS"
[ "$(readlink -f "$data_home/tsifrokhod/sound")" = "$(readlink -f "$prefix/share/tsifrokhod/sound")" ] ||
    fail "the dangling sound link was not renewed: $(ls -ld "$data_home/tsifrokhod/sound")"
note "XDG_DATA_HOME=$data_home: the folder is made there, the dangling link renewed"

# --- the installed program by hand, in a folder of one's own ---
own=$WORK/own-folder
mkdir "$own"
cp -r "$prefix/share/tsifrokhod/sound" "$own/sound"
chown -R "$PUPIL:" "$own"
before=$(files_under "$folder" | xargs -I{} stat -c '%n %Y %s' "$folder/{}")
start_recording "$WORK/by-hand.raw"
pupil_start "$own" "$prefix/bin/tsifrokhod"
main=$(wait_main_window)
expect_start_cue "the installed program run by hand"
stop_recording
close_main_window "$main"
expect_file "$own/option.dat" "$DEFAULT_OPTIONS"
[ "$before" = "$(files_under "$folder" | xargs -I{} stat -c '%n %Y %s' "$folder/{}")" ] ||
    fail "the program run by hand changed the pupil's menu folder $folder"
note "run by hand in $own: option.dat there, the start cue from its sound/, the menu folder untouched"

# --- a home folder the pupil may not write to: the launcher says so and stays put ---
locked_home=$WORK/locked-home
mkdir -m 755 "$locked_home"
rm "$own/option.dat"
: >"$WORK/program.log"
PUPIL_ENV=(HOME="$locked_home")
start_recording "$WORK/locked-home.raw"
pupil_start "$own" "$command"
main=$(wait_main_window)
expect_start_cue "the menu entry with a home folder it may not write to"
stop_recording
close_main_window "$main"
PUPIL_ENV=()
expect_file "$own/option.dat" "$DEFAULT_OPTIONS"
grep -q "не удалось создать папку для настроек $locked_home/.local/share/tsifrokhod" "$WORK/program.log" ||
    fail "the launcher did not say that it could not make the folder: $(cat "$WORK/program.log")"
[ ! -e "$locked_home/.local" ] || fail "something was made in the locked home folder"
note "a home folder the pupil may not write to: a message on standard error, the program in the current folder"
