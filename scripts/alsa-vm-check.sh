#!/usr/bin/env bash
# Runs the MIDI tests that need a real ALSA sequencer (the port watch's
# announcements, the program's own ALSA output and RtMidi on ALSA) in a small
# Debian 12 virtual machine,
# for a machine without /dev/snd. Makes the machine's image when it is
# missing (debootstrap, as root, with Debian's packages), then boots it under
# qemu (software emulation, one processor) with the sequencer's modules
# loaded, runs the tests there and prints what they printed.
#
#   scripts/alsa-vm-check.sh BUILD_DIR
#
# BUILD_DIR must hold alsa_watch_tests, alsa_output_tests, midi_e2e_tests and
# morvane-sim (and, for a voice fetched through ALSA, morvane-midi-bench):
#   cmake --build BUILD_DIR --target alsa_watch_tests alsa_output_tests midi_e2e_tests morvane-sim morvane-midi-bench
# The source and build folders are shared with the machine read-only, at the
# same paths, so the paths built into the tests hold there too.
#
# Environment: VM_DIR (default build-alsa-vm beside the sources) holds the
# image, kernel and initrd (about 1.6 GB);
# console.log there keeps the machine's whole console from the last run;
# VM_TIMEOUT (seconds, default 1500) bounds the machine's run; VM_REBUILD=1
# makes the image anew; VM_EXTRA, a shell command, is run in the machine after
# the checks (as one more check, "extra"), e.g. another test program from the
# build folder. Exits 0 when every test run in the machine passed.
set -euo pipefail

if (($# != 1)); then
  echo "Usage: $0 BUILD_DIR" >&2
  exit 2
fi
build=$(realpath "$1")
timeout_s=${VM_TIMEOUT:-1500}
start=$(date +%s)

[[ -f $build/CMakeCache.txt ]] || { echo "$build is no CMake build folder" >&2; exit 2; }
src=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")
vm=${VM_DIR:-$src/build-alsa-vm}
rootfs=$vm/rootfs
image=$vm/root.img
binaries=(tests/midi/alsa_watch_tests tests/midi/alsa_output_tests tests/midi/midi_e2e_tests tools/morvane-sim/morvane-sim)
for b in "${binaries[@]}"; do
  [[ -x $build/$b ]] || { echo "missing $build/$b: build it first" >&2; exit 2; }
done
[[ -x $build/tools/morvane-sim/morvane-midi-bench ]] && binaries+=(tools/morvane-sim/morvane-midi-bench)

need_tool() {
  command -v "$1" >/dev/null && return
  echo "Installing $2"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$2" >/dev/null
}
need_tool qemu-system-x86_64 qemu-system-x86
need_tool debootstrap debootstrap
need_tool mkfs.ext4 e2fsprogs

# The packages the machine has; the libraries the binaries need are checked
# below and their packages added when missing.
packages=linux-image-amd64,initramfs-tools,zstd,kmod,procps,alsa-utils,libasound2,librtmidi6,libjack-jackd2-0

make_rootfs() {
  echo "Making the machine's root file system in $rootfs (debootstrap, a few minutes)"
  rm -rf "$rootfs"
  mkdir -p "$vm"
  nice -n 10 debootstrap --variant=minbase --include="$packages" bookworm "$rootfs" \
    http://deb.debian.org/debian >"$vm/debootstrap.log" 2>&1 \
    || { tail -20 "$vm/debootstrap.log" >&2; exit 1; }
  # No udev: the initrd loads the disk's drivers itself.
  printf '%s\n' virtio_pci virtio_blk ext4 >"$rootfs/etc/initramfs-tools/modules"
  cat >"$rootfs/sbin/vm-init" <<'EOF'
#!/bin/sh
# The machine's first process: mounts what the checks need, runs the script
# the host put in the shared folder "ctl", and powers off.
export PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev 2>/dev/null
mount -t tmpfs tmp /tmp
modprobe 9pnet_virtio && modprobe 9p
mkdir -p /host/ctl
if mount -t 9p -o trans=virtio,version=9p2000.L,msize=262144 ctl /host/ctl; then
  sh /host/ctl/guest.sh
else
  echo "vm-init: the shared folder could not be mounted"
fi
sync
echo 1 >/proc/sys/kernel/sysrq
echo o >/proc/sysrq-trigger
sleep 10
EOF
  chmod 755 "$rootfs/sbin/vm-init"
  image_stale=1
}

if [[ ${VM_REBUILD:-0} == 1 || ! -x $rootfs/sbin/vm-init ]]; then
  make_rootfs
fi

# Every library the binaries load must be in the machine; their packages are
# added from the host's knowledge of which package holds which file.
missing_pkgs=()
for b in "${binaries[@]}"; do
  while read -r lib; do
    [[ -e $rootfs$lib || -e $rootfs/usr$lib ]] && continue
    pkg=$(dpkg -S "$lib" 2>/dev/null | head -1 | cut -d: -f1) || true
    [[ -n $pkg ]] || { echo "no package found for $lib (needed by $b)" >&2; exit 1; }
    missing_pkgs+=("$pkg")
  done < <(ldd "$build/$b" | awk '$3 ~ /^\// {print $3}')
done
if ((${#missing_pkgs[@]})); then
  mapfile -t missing_pkgs < <(printf '%s\n' "${missing_pkgs[@]}" | sort -u)
  echo "Adding to the machine: ${missing_pkgs[*]}"
  cp /etc/resolv.conf "$rootfs/etc/resolv.conf"
  chroot "$rootfs" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive chroot "$rootfs" apt-get install -y -qq --no-install-recommends "${missing_pkgs[@]}" >/dev/null
  image_stale=1
fi

if [[ ${image_stale:-0} == 1 || ! -f $image || ! -f $vm/vmlinuz || ! -f $vm/initrd.img ]]; then
  echo "Making the disk image $image"
  chroot "$rootfs" update-initramfs -u -k all >/dev/null 2>&1
  cp "$(ls "$rootfs"/boot/vmlinuz-* | sort -V | tail -1)" "$vm/vmlinuz"
  cp "$(ls "$rootfs"/boot/initrd.img-* | sort -V | tail -1)" "$vm/initrd.img"
  rm -f "$image"
  nice -n 10 mkfs.ext4 -q -L morvane-vm -d "$rootfs" "$image" 2G
fi

# What the machine runs, written anew each time; results come back here.
ctl=$(mktemp -d /tmp/alsa-vm-check.XXXXXX)
trap 'rm -rf "$ctl"' EXIT
mkdir "$ctl/out"
{
  echo "src='$src'"
  echo "build='$build'"
  echo "binaries='${binaries[*]}'"
  cat <<'EOF'
out=/host/ctl/out
mkdir -p "$src" "$build"
mount -t 9p -o trans=virtio,version=9p2000.L,msize=262144,ro src "$src"
case "$build/" in "$src"/*) ;; *) mount -t 9p -o trans=virtio,version=9p2000.L,msize=262144,ro build "$build" ;; esac
# libjack looks in /dev/shm when a program looks for a JACK server.
mkdir -p /dev/shm && mount -t tmpfs shm /dev/shm
echo "== kernel: $(uname -r)"
for m in snd-seq snd-seq-dummy snd-virmidi; do
  modprobe "$m" && echo "== loaded $m" || echo "== could not load $m"
done
echo "== /dev/snd:"; ls -l /dev/snd
echo "== sound modules:"; lsmod | grep -E '^snd' | awk '{print "   " $1}'
for b in $binaries; do
  ldd "$build/$b" | grep 'not found' | sed "s|^|== $b: |"
done
echo "== ports before the tests:"; aconnect -l
status=0
run() {  # NAME COMMAND...: runs a check, its output to the console and out/NAME.log
  name=$1; shift
  echo "== run $name: $*"
  "$@" >"$out/$name.log" 2>&1
  rc=$?
  cat "$out/$name.log"
  echo "== $name exit code $rc"
  echo "$name $rc" >>"$out/summary"
  [ "$rc" = 0 ] || status=1
}
cd /tmp
run alsa_watch_tests timeout 300 "$build/tests/midi/alsa_watch_tests"
run alsa_output_tests timeout 300 "$build/tests/midi/alsa_output_tests"
run rtmidi_on_alsa timeout 300 "$build/tests/midi/midi_e2e_tests" --gtest_filter='RtMidiOnAlsa.*'

# morvane-sim on ALSA: its ports among the sequencer's, and, with the
# benchmark program, voices fetched from it through ALSA.
sim="$build/tools/morvane-sim/morvane-sim"
"$sim" --system alsa --name vmsim >/tmp/vmsim.log 2>&1 &
sim_pid=$!
"$sim" --system alsa --name vmsilent --silent >/tmp/vmsilent.log 2>&1 &
silent_pid=$!
for _ in $(seq 1 100); do
  grep -q ready /tmp/vmsim.log && grep -q ready /tmp/vmsilent.log && break
  sleep 0.2
done
cat /tmp/vmsim.log /tmp/vmsilent.log
echo "== ports with two simulators:"; aconnect -l | tee "$out/aconnect.log"
for client in vmsim-in vmsim-out; do
  if grep -q "'$client'" "$out/aconnect.log"; then echo "sim_ports_$client 0" >>"$out/summary"
  else echo "sim_ports_$client 1" >>"$out/summary"; status=1; fi
done
case " $binaries " in
  *morvane-midi-bench*) run get_voice_through_alsa timeout 120 "$build/tools/morvane-sim/morvane-midi-bench" vmsim vmsilent 5 ;;
esac
kill "$sim_pid" "$silent_pid"
wait "$sim_pid" "$silent_pid" 2>/dev/null
[ -f /host/ctl/extra.sh ] && run extra timeout 900 sh /host/ctl/extra.sh
echo "== guest done, status $status"
echo "$status" >"$out/status"
EOF
} >"$ctl/guest.sh"
[[ -n ${VM_EXTRA:-} ]] && printf 'cd /tmp\n%s\n' "$VM_EXTRA" >"$ctl/extra.sh"

shares=(-virtfs "local,path=$ctl,mount_tag=ctl,security_model=none"
        -virtfs "local,path=$src,mount_tag=src,security_model=none,readonly=on")
[[ $build/ == "$src"/* ]] || shares+=(-virtfs "local,path=$build,mount_tag=build,security_model=none,readonly=on")

echo "Booting the machine (software emulation, one processor; a few minutes)"
boot=$(date +%s)
set +e
nice -n 10 timeout "$timeout_s" qemu-system-x86_64 -machine pc -cpu max -smp 1 -m 2G -nographic -no-reboot \
  -kernel "$vm/vmlinuz" -initrd "$vm/initrd.img" \
  -append "root=/dev/vda rw console=ttyS0 panic=1 init=/sbin/vm-init quiet" \
  -drive "file=$image,format=raw,if=virtio,snapshot=on" -nic none "${shares[@]}" </dev/null \
  | tr -d '\r' >"$vm/console.log"
qemu_rc=${PIPESTATUS[0]}
set -e
# What the checks printed; the whole console, boot included, is in console.log.
if grep -q '^== kernel' "$vm/console.log"; then
  sed -n '/^== kernel/,$p' "$vm/console.log"
else
  tail -40 "$vm/console.log"
fi
end=$(date +%s)

echo
echo "== results (qemu exit code $qemu_rc; machine $((end - boot)) s, whole run $((end - start)) s)"
if [[ ! -f $ctl/out/summary ]]; then
  echo "no results came back from the machine"
  exit 1
fi
passed=0 failed=0
while read -r name rc; do
  if [[ $rc == 0 ]]; then echo "PASS $name"; passed=$((passed + 1)); else echo "FAIL $name (exit $rc)"; failed=$((failed + 1)); fi
done <"$ctl/out/summary"
grep -h -E '^\[  (PASSED|FAILED) |^\[       (OK|FAILED) ' "$ctl"/out/*.log || true
echo "$passed passed, $failed failed"
[[ $failed == 0 && -f $ctl/out/status && $(cat "$ctl/out/status") == 0 ]]
