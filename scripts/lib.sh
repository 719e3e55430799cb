# Shared by the scripts: install what is missing, configure and build.
set -euo pipefail
VQ_SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

vq_install_packages() {
    local missing=()
    while read -r pkg; do
        [[ -z "$pkg" || "$pkg" == \#* ]] && continue
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$pkg")
    done <"$VQ_SOURCE/scripts/packages"
    if ((${#missing[@]})); then
        if [[ $(id -u) -eq 0 ]]; then
            echo "installing: ${missing[*]}"
            # Packages of the i386 architecture (name:i386) need it known to dpkg first.
            if [[ " ${missing[*]}" == *":i386"* ]] &&
                ! dpkg --print-foreign-architectures | grep -qx i386; then
                dpkg --add-architecture i386
            fi
            apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
        else
            echo "missing packages (run as root to install): ${missing[*]}" >&2
            exit 1
        fi
    fi
}

# vq_build <build-dir> [cmake options...]
vq_build() {
    local dir="$1"
    shift
    cmake -S "$VQ_SOURCE" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    cmake --build "$dir" -j "${VQ_JOBS:-$(nproc)}"
}

# vq_configure_sanitize <build-dir>: the clang tree of the tests under ASan and UBSan.
vq_configure_sanitize() {
    CC=clang CXX=clang++ cmake -S "$VQ_SOURCE" -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DVQ_WERROR=ON -DVQ_SANITIZE=ON >/dev/null
}

# vq_build_fuzz <build-dir>: the clang tree of the libFuzzer targets (ASan, UBSan, optimised),
# and its target fuzz_targets: the fuzz programs and the libraries they link, nothing else.
vq_build_fuzz() {
    CC=clang CXX=clang++ cmake -S "$VQ_SOURCE" -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DVQ_WERROR=ON -DVQ_FUZZ_TREE=ON >/dev/null
    cmake --build "$1" -j "${VQ_JOBS:-$(nproc)}" --target fuzz_targets
}

# vq_build_tsan <build-dir>: the clang tree with ThreadSanitizer, of the language monitor's
# tests (its whole runs against snmpd among them, and vqmonitor's run of a job) and vqpmc's
# thread, lock and log-thread tests, and what they need alone.
vq_build_tsan() {
    CC=clang CXX=clang++ cmake -S "$VQ_SOURCE" -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DVQ_WERROR=ON -DVQ_TSAN=ON >/dev/null
    cmake --build "$1" -j "${VQ_JOBS:-$(nproc)}" --target langmon_tests pmc_thread_tests \
        langmon_snmpd_tests langmon_model_tests vqsnmpdata vqmonitor
}

# vq_stage <name> <command...>: runs a stage and notes its time; vq_stage_times prints them all.
VQ_STAGES=()
vq_stage() {
    local name="$1" start=$SECONDS
    shift
    echo "== $name"
    "$@"
    VQ_STAGES+=("$(printf '%-34s %5d s' "$name" $((SECONDS - start)))")
}
vq_stage_times() {
    echo "stage times:"
    for line in "${VQ_STAGES[@]}"; do echo "  $line"; done
}
