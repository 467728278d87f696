#!/usr/bin/env bash
# Runs a command with a private PulseAudio server whose null sink "spk" takes all sound;
# its monitor "spk.monitor" records what was really played. Each test suite loads a null sink
# of its own on it and plays there, so that suites run side by side never hear each other.
# The server stops afterwards, whatever the command's outcome.
set -uo pipefail

export XDG_RUNTIME_DIR=$(mktemp -d /tmp/hufklang-pulse.XXXXXX)
chmod 700 "$XDG_RUNTIME_DIR"
unset PULSE_SERVER

stop_server() {
  if [ -f "$XDG_RUNTIME_DIR/pulse/pid" ]; then
    kill "$(cat "$XDG_RUNTIME_DIR/pulse/pid")" 2>/dev/null
    for _ in $(seq 50); do
      kill -0 "$(cat "$XDG_RUNTIME_DIR/pulse/pid" 2>/dev/null)" 2>/dev/null || break
      sleep 0.1
    done
  fi
  rm -rf "$XDG_RUNTIME_DIR"
}
trap stop_server EXIT

pulseaudio -D --system=false --exit-idle-time=-1 --disallow-exit -n --use-pid-file=yes \
  --enable-memfd=no --load="module-null-sink sink_name=spk rate=44100 channels=2 norewinds=1" \
  --load="module-native-protocol-unix" --log-target=file:"$XDG_RUNTIME_DIR/pulse.log" \
  || { echo "pulseaudio did not start"; cat "$XDG_RUNTIME_DIR/pulse.log"; exit 1; }
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl info >/dev/null 2>&1 || { echo "pulseaudio does not answer"; exit 1; }
pactl set-default-sink spk >/dev/null

export SDL_AUDIODRIVER=pulseaudio
"$@"
