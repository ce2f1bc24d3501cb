# Standard output a pipe that does not block (O_NONBLOCK), read slowly: the
# shell waits whenever the pipe is full, so every byte arrives, the very
# bytes of a run into a file, and the status is that of a normal run.
. "$(dirname "$0")/common.sh"
command -v python3 > /dev/null || skip "python3 is missing"

dir=$(fresh_dir)
for _ in $(seq 20000); do echo "SHOW Food ;"; done > "$dir.in"
run_in "$dir" "$dir.in" "$dir.expected"
expect_status 0 "the run into a file"

# The reader takes 64 KiB at a time and waits a little between reads, so
# that the pipe fills again and again.
python3 - "$shell" "$dir.in" "$dir.out" "$dir" << 'PYTHON'
import os, subprocess, sys, time
shell, source, target, cwd = sys.argv[1:]
read_end, write_end = os.pipe()
os.set_blocking(write_end, False)
with open(source, "rb") as stdin:
    process = subprocess.Popen([shell], stdin=stdin, stdout=write_end, cwd=cwd)
os.close(write_end)
with open(target, "wb") as out:
    while True:
        piece = os.read(read_end, 65536)
        if not piece:
            break
        out.write(piece)
        time.sleep(0.002)
sys.exit(process.wait())
PYTHON
status=$?
expect_status 0 "a pipe that does not block"
cmp -s "$dir.expected" "$dir.out" ||
  fail "a pipe that does not block: $(stat -c %s "$dir.out") bytes arrived of $(stat -c %s "$dir.expected")"

finish
