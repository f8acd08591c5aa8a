#!/usr/bin/env python3
"""Reads the plug-in's exported MIDI files with an independent reader (mido).

Runs the export tests of the given test executable with TUNEHIVE_EXPORT_FIXTURES pointing at
a fresh folder; each test leaves its files there with what it expects of them ("name.mid" and
"name.txt": a "tempo N" line, an "end N" line where the track must end at tick N, then one
"note start end" line per note). Every file must read
as a type-0 file with one track at 960 ticks per beat, one tempo event at tick 0, channel-1
note messages only, every note ended, and the expected notes.

Usage: midi_export_check.py TEST_EXECUTABLE
Exit status 77 (skipped) when mido cannot be imported.
"""

import os
import subprocess
import sys
import tempfile

try:
    import mido
except ImportError:
    print("skipped: this python3 cannot import mido (scripts/setup.sh installs python3-mido)")
    sys.exit(77)

# The fixtures the export tests leave; a missing one means a test stopped writing it.
EXPECTED_FIXTURES = {
    "sequence_four_chords", "sequence_lists_disabled", "sequence_overlap", "sequence_silent_slot",
    "range_inside_chords", "range_ends_inside", "range_past_last_step",
    "nested_human_shorter", "nested_both_to_end",
    "chord_arp_up_down", "chord_arp_up", "chord_timing_step", "chord_timing_quarter",
    "chord_timing_short_step", "chord_timing_offset", "chord_timing_nan_bpm", "chord_timing_capped",
    "chord_synced_half", "chord_synced_capped",
    "sequence_two_bars_rest", "sequence_range_rest", "sequence_all_rest", "chord_silent_step",
}


def read_expected(path):
    with open(path) as f:
        lines = [line.split() for line in f if line.strip()]
    assert lines[0][0] == "tempo", path
    tempo = int(lines[0][1])
    end = None
    if len(lines) > 1 and lines[1][0] == "end":
        end = int(lines[1][1])
        lines = lines[1:]
    notes = sorted((int(n), int(s), int(e)) for n, s, e in lines[1:])
    return tempo, notes, end


def check_file(path, tempo, expected, end=None):
    problems = []
    mid = mido.MidiFile(path)
    if mid.type != 0:
        problems.append(f"type {mid.type}, not 0")
    if mid.ticks_per_beat != 960:
        problems.append(f"{mid.ticks_per_beat} ticks per beat, not 960")
    if len(mid.tracks) != 1:
        problems.append(f"{len(mid.tracks)} tracks, not 1")
        return problems

    tick = 0
    tempos = []
    open_notes = {}
    notes = []
    end_of_track = None
    for msg in mid.tracks[0]:
        tick += msg.time
        if msg.type == "end_of_track":
            end_of_track = tick
        if msg.is_meta:
            if msg.type == "set_tempo":
                tempos.append((tick, msg.tempo))
            continue
        if msg.type not in ("note_on", "note_off") or msg.channel != 0:
            problems.append(f"unexpected message {msg} at {tick}")
            continue
        if msg.type == "note_on" and msg.velocity > 0:
            open_notes.setdefault(msg.note, []).append(tick)
        elif msg.type == "note_off" and msg.velocity == 0:
            starts = open_notes.get(msg.note)
            if not starts:
                problems.append(f"note-off of {msg.note} at {tick} ends nothing")
            else:
                notes.append((msg.note, starts.pop(0), tick))
        else:
            problems.append(f"note message not in the 0x90 n v / 0x80 n 0 form: {msg} at {tick}")

    for note, starts in open_notes.items():
        for start in starts:
            problems.append(f"note {note} struck at {start} never ends")
    if tempos != [(0, tempo)]:
        problems.append(f"tempo events {tempos}, expected [(0, {tempo})]")
    if end is not None and end_of_track != end:
        problems.append(f"the track ends at {end_of_track}, expected {end}")
    if sorted(notes) != expected:
        problems.append(f"notes {sorted(notes)}, expected {expected}")
    return problems


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2

    with tempfile.TemporaryDirectory(prefix="tunehive-export-fixtures-") as folder:
        env = dict(os.environ, TUNEHIVE_EXPORT_FIXTURES=folder)
        run = subprocess.run([sys.argv[1], "--gtest_filter=MidiExport*"], env=env,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if run.returncode != 0:
            print(run.stdout)
            print("the export tests failed")
            return 1

        names = {f[:-4] for f in os.listdir(folder) if f.endswith(".mid")}
        missing = EXPECTED_FIXTURES - names
        if missing:
            print(f"fixtures not written: {sorted(missing)}")
            return 1

        failures = 0
        for name in sorted(names):
            tempo, expected, end = read_expected(os.path.join(folder, name + ".txt"))
            problems = check_file(os.path.join(folder, name + ".mid"), tempo, expected, end)
            status = "ok" if not problems else "FAILED"
            print(f"{name}: {status} ({len(expected)} notes)")
            for p in problems:
                print(f"    {p}")
            failures += bool(problems)

        print(f"mido {mido.__version__}: {len(names) - failures} of {len(names)} exported files read as expected")
        return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
