# A desktop for the tests: Xvfb with openbox, a session bus, and a PulseAudio server with one
# null sink whose monitor the tests record. Source it, then start_desktop / stop_desktop.

start_desktop() {
    DESKTOP_DIR=$(mktemp -d /tmp/tsifrokhod-desktop.XXXXXX)
    chmod 700 "$DESKTOP_DIR"

    local display
    for display in $(seq 90 140); do
        [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ] || break
    done
    Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >"$DESKTOP_DIR/xvfb.log" 2>&1 &
    XVFB_PID=$!
    export DISPLAY=":$display"
    local i
    for i in $(seq 1 100); do
        xdpyinfo >/dev/null 2>&1 && break
        sleep 0.1
    done
    xdpyinfo >/dev/null 2>&1 || { echo "Xvfb не запустился" >&2; cat "$DESKTOP_DIR/xvfb.log" >&2; return 1; }
    openbox >"$DESKTOP_DIR/openbox.log" 2>&1 &
    OPENBOX_PID=$!
    # A test that maps its window before the window manager has taken over the screen would
    # see it placed and framed differently.
    for i in $(seq 1 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        sleep 0.1
    done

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
