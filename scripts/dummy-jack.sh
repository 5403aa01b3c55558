# Sourced by test.sh, private-midi.sh and tools/morvane-sim/benchmark.sh: the
# one way they start a JACK server of their own, with its dummy driver (no
# sound hardware needed) at 48 kHz and 256-frame periods.
#
# It runs synchronously (-S): a period ends only when every client has done
# its work, so a client the machine holds up for a few milliseconds makes
# that period late instead of losing the MIDI it carried. Asynchronous, on a
# busy or virtual machine, the server now and then dropped bytes of a bank's
# dump (seconds long) in such an overrun.

# start_dummy_jack NAME LOG: starts the server NAME, its output into LOG, and
# waits until it runs. Exports JACK_DEFAULT_SERVER=NAME, so that the programs
# started afterwards use it, and sets dummy_jack_pid. Returns non-zero when
# it does not come up.
start_dummy_jack() {
  local name=$1 log=$2
  export JACK_DEFAULT_SERVER="$name"
  export JACK_NO_AUDIO_RESERVATION=1
  jackd -S --no-realtime -n "$name" -d dummy -r 48000 -p 256 >"$log" 2>&1 &
  dummy_jack_pid=$!
  for _ in $(seq 1 50); do
    kill -0 "$dummy_jack_pid" 2>/dev/null || return 1
    [[ "$(jack_wait -s "$name" -c 2>/dev/null)" == running ]] && return 0
    sleep 0.2
  done
  return 1
}
