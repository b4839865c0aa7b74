#!/usr/bin/env bash
# Processor use of the real program under Xvfb over 10 s in each state: the consent dialog; the Studio
# screen disconnected; connected to an idle virtual controller; a 1,000,000-line program loaded, idle;
# that program streaming to the virtual controller at time scale 1, and held; a 3,000-line job streaming
# and held. Clicks are sent with xdotool at the
# places the Studio layout puts the widgets in a 1920 x 1080 window.
# With "software" the X server offers no GLX, so the program runs in software renderer mode.
# Usage: bench/idle_cpu.sh BUILD_DIR [software]   (e.g. build/release)
set -u
build="$(realpath "${1:-build/release}")"
xvfb_options=()
[ "${2:-}" = software ] && xvfb_options=(-extension GLX)
program="$build/brovane-control"
vgrbl="$build/tools/brovane-virtual-grbl"
seconds=10
work="$(mktemp -d)"
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$work"; }
trap cleanup EXIT

for n in $(seq 171 200); do [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break; done
export DISPLAY=":$n"
Xvfb "$DISPLAY" -screen 0 1920x1080x24 -nolisten tcp "${xvfb_options[@]}" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.05; done

export APPDATA="$work/appdata" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$APPDATA/Talvik" "$XDG_RUNTIME_DIR" "$work/cwd" && chmod 700 "$XDG_RUNTIME_DIR"
ticks="$(getconf CLK_TCK)"

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# Percent of one core the process used over the measuring window.
measure() {
  local pid=$1 before after
  before=$(cpu_ticks "$pid"); sleep "$seconds"; after=$(cpu_ticks "$pid")
  awk -v d=$((after - before)) -v t="$ticks" -v s="$seconds" 'BEGIN { printf "%.1f", 100 * d / t / s }'
}
start_program() { (cd "$work/cwd" && exec "$program") >"$work/program.log" 2>&1 & app=$!; pids+=($app); sleep 4; }
stop_program() { kill "$app" 2>/dev/null; wait "$app" 2>/dev/null; }
click() { xdotool mousemove "$1" "$2"; sleep 0.3; xdotool click 1; sleep 0.5; }

printf "%-46s %s\n" "state" "% of one core"
start_program
printf "%-46s %s\n" "consent dialog" "$(measure "$app")"
stop_program

printf 'accepted=1\nagreement_version=2026-08-27\naccepted_at=2026-12-13T00:00:00Z\nlast_environment_signature=\n' \
  >"$APPDATA/Talvik/privacy_state.ini"
printf 'start_preflight_warning=0\n' >"$APPDATA/Talvik/ui_preferences.ini"
start_program
printf "%-46s %s\n" "Studio, disconnected" "$(measure "$app")"
stop_program

# One job run: a fresh virtual controller, connect, open the job, (idle figures for the first run), start
# it, streaming with the queue following, then a feed hold (Space) and the held job.
run_job() {
  local lines=$1 label=$2 first=$3
  "$vgrbl" --time-scale 1 >"$work/vgrbl.log" 2>&1 &
  local grbl=$!
  pids+=($grbl)
  sleep 1
  printf '%s\n' "$work/job_$lines.nc" >"$work/cwd/.talvik_recent_files"
  start_program
  # The port combo lists the serial ports first and the virtual controller last.
  click 85 178    # the port combo
  click 85 244    # its second entry, the virtual controller
  click 85 222    # Connect
  sleep 3
  [ "$first" = 1 ] && printf "%-46s %s\n" "connected to an idle virtual controller" "$(measure "$app")"
  click 216 429  # Recent files
  click 268 451  # the job
  sleep 6
  [ "$first" = 1 ] && printf "%-46s %s\n" "$label program loaded, idle" "$(measure "$app")"
  click 1361 718 # Start machining
  sleep 2
  printf "%-46s %s\n" "$label program streaming (time scale 1)" "$(measure "$app")"
  import -window root "$build/screenshots/idle_cpu_streaming_$lines${suffix}.png" 2>/dev/null
  xdotool key space  # feed hold
  sleep 2
  printf "%-46s %s\n" "$label program held" "$(measure "$app")"
  stop_program
  kill "$grbl" 2>/dev/null; wait "$grbl" 2>/dev/null
}

suffix=${2:+_$2}
mkdir -p "$build/screenshots"
# 3,000 lines of 40 mm rows (minutes of cutting), and 1,000,000 lines of 0.1 mm moves (hundreds a second).
awk 'BEGIN { for (i = 0; i < 3000; ++i) printf "G1 X%.1f Y%.1f F3000\n", (i % 2) * 40, int(i / 2) * 0.1 }' >"$work/job_3000.nc"
awk 'BEGIN { for (i = 0; i < 1000000; ++i) printf "G1 X%.1f Y%.1f F3000\n", (i % 400) * 0.1, int(i / 400) * 0.1 }' >"$work/job_1000000.nc"
run_job 1000000 "1,000,000-line" 1
run_job 3000 "3,000-line" 0
