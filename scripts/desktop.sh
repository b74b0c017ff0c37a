# A desktop for the tests: Xvfb with openbox, a session bus, a PulseAudio server with one null
# sink whose monitor the tests record, and configuration folders of its own. Source it, then
# start_desktop / stop_desktop.

start_desktop() {
    DESKTOP_DIR=$(mktemp -d /tmp/tsifrokhod-desktop.XXXXXX)
    chmod 700 "$DESKTOP_DIR"
    # Configuration folders of its own and settings in memory, as a clean desktop has: no
    # setting of the user's own desktop (dconf, ~/.config) reaches openbox, the sound server or
    # the programs under test.
    export XDG_CONFIG_HOME="$DESKTOP_DIR/config" XDG_DATA_HOME="$DESKTOP_DIR/data" \
        XDG_CACHE_HOME="$DESKTOP_DIR/cache" GSETTINGS_BACKEND=memory
    mkdir -m 700 "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"

    # Xvfb picks a free display number itself and writes it to the pipe, so that another
    # server starting at the same moment cannot take the same one. A server that is gone
    # again at once is started anew, up to three times.
    local number="$DESKTOP_DIR/display" display= attempt i
    for attempt in 1 2 3; do
        : >"$number"
        Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$number" >"$DESKTOP_DIR/xvfb.log" 2>&1 &
        XVFB_PID=$!
        for i in $(seq 1 300); do
            [ -s "$number" ] && break
            kill -0 "$XVFB_PID" 2>/dev/null || break
            sleep 0.1
        done
        display=$(tr -dc 0-9 <"$number")
        [ -n "$display" ] && DISPLAY=":$display" xdpyinfo >/dev/null 2>&1 && break
        kill "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
        XVFB_PID= display=
    done
    [ -n "$display" ] || { echo "Xvfb не запустился:" >&2; cat "$DESKTOP_DIR/xvfb.log" >&2; return 1; }
    export DISPLAY=":$display"
    start_window_manager || return 1

    # A session bus, as every desktop has. Without one, the first program on the display
    # would start a bus of its own through X11 autolaunch, and its first calls on it (the
    # accessibility bridge's) would wait while that bus and its services come up.
    local bus
    if bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1 --nopidfile 2>/dev/null); then
        export DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$bus")
        DESKTOP_DBUS_PID=$(sed -n 2p <<<"$bus")
    else
        echo "Сеансовая шина D-Bus не запустилась." >&2
    fi

    export XDG_RUNTIME_DIR="$DESKTOP_DIR/runtime"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    # The sound server gets no display, and a session bus address of its own where no bus
    # runs: given a display, libdbus would start a bus on it for the server (dbus-launch), which
    # the server waits for and which outlives it.
    env -u DISPLAY -u WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/bus" \
        pulseaudio --daemonize=yes --exit-idle-time=-1 --system=false -n \
        -L module-native-protocol-unix -L "module-null-sink sink_name=nullsink" \
        --log-target=file:"$DESKTOP_DIR/pulse.log" >/dev/null 2>&1 || true
    for i in $(seq 1 100); do
        pactl info >/dev/null 2>&1 && break
        sleep 0.1
    done
    if pactl info >/dev/null 2>&1; then
        pactl set-default-sink nullsink >/dev/null 2>&1 || true
        export TSIFROKHOD_SOUND_SERVER=1
    else
        echo "Звуковой сервер не запустился; тесты со звуком об этом сообщат." >&2
    fi
    echo "Рабочий стол для тестов: DISPLAY=$DISPLAY, звук: ${TSIFROKHOD_SOUND_SERVER:-нет}"
}

# openbox, once it has named itself on the root window; a window mapped before that would be
# placed and framed differently, and Alt+F4 would go nowhere. One that ends before it is up
# is started again, up to three times; a busy machine may take a while.
start_window_manager() {
    local attempt i status
    for attempt in 1 2 3; do
        openbox >"$DESKTOP_DIR/openbox.log" 2>&1 &
        OPENBOX_PID=$!
        for i in $(seq 1 600); do
            if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
                sleep 0.5
                return 0
            fi
            kill -0 "$OPENBOX_PID" 2>/dev/null || break
            sleep 0.1
        done
        if kill -0 "$OPENBOX_PID" 2>/dev/null; then
            echo "openbox не поднялся за 60 с:" >&2
            cat "$DESKTOP_DIR/openbox.log" >&2
            return 1
        fi
        status=0
        wait "$OPENBOX_PID" 2>/dev/null || status=$?
        echo "openbox завершился с кодом $status, не поднявшись (попытка $attempt):" >&2
        cat "$DESKTOP_DIR/openbox.log" >&2
        OPENBOX_PID=
    done
    return 1
}

stop_desktop() {
    if [ -n "${XDG_RUNTIME_DIR:-}" ] && [ -f "$XDG_RUNTIME_DIR/pulse/pid" ]; then
        kill "$(cat "$XDG_RUNTIME_DIR/pulse/pid")" 2>/dev/null || true
    fi
    [ -n "${DESKTOP_DBUS_PID:-}" ] && kill "$DESKTOP_DBUS_PID" 2>/dev/null || true
    [ -n "${OPENBOX_PID:-}" ] && kill "$OPENBOX_PID" 2>/dev/null || true
    [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true
    wait 2>/dev/null || true
    [ -n "${DESKTOP_DIR:-}" ] && rm -rf "$DESKTOP_DIR"
}
