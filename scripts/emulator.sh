# Sourced by the scripts that need an emulated printer.
# start_emulator PROGRAM ARGS...: starts korvalen-emu, stops it when the script exits, and sets
# EMULATOR_ADDRESS to the rfc2217:// address it prints on its first line.
start_emulator() {
    local output
    output=$(mktemp)
    "$@" >"$output" &
    EMULATOR_PID=$!
    trap 'kill "$EMULATOR_PID" 2>/dev/null || true; rm -f "'"$output"'"' EXIT
    EMULATOR_ADDRESS=
    for _ in $(seq 100); do
        EMULATOR_ADDRESS=$(head -n 1 "$output")
        [[ -n "$EMULATOR_ADDRESS" ]] && return 0
        sleep 0.1
    done
    echo "the emulated printer did not start" >&2
    return 1
}
