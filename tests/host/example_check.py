#!/usr/bin/env python3
"""Reads the example drawing with kalvorn-host and checks what a user sees: the exit status, the
text form, the JSON document's tree, placed points and statistics, and the usage errors."""
import json
import os
import subprocess
import sys

host, drawing = sys.argv[1], sys.argv[2]
failures = []


def expect(holds, what):
    if not holds:
        failures.append(what)


def run(*arguments):
    return subprocess.run([host, *arguments], capture_output=True, text=True, timeout=60)


text = run(drawing)
expect(text.returncode == 0, f"text read exited {text.returncode}: {text.stderr}")
expect("House" in text.stdout and "Elements" in text.stdout, "the text form lacks the tree")
expect("(3) Line" in text.stdout, "the text form lacks the statistics")

document = json.loads(run("--json", drawing).stdout)
expect(document["result"] == 0 and document["version"] == "DGN V8", "result or version")
expect(document["unit"] == 1000.0, f"unit {document['unit']}")
root = document["root"]
expect(root["name"] == "House" and [c["name"] for c in root["children"]] == ["Elements"], "the tree")
items = root["children"][0]["children"]
expect([item["id"] for item in items] == [101, 102, 103, 104, 105], "the items and their element ids")
expect(items[0]["kind"] == "set" and len(items[0]["children"]) == 4, "the line string is a set of four segments")
roof = items[1]
expect(roof["kind"] == "curve" and len(roof["points"]) == 9, "a line has nine samples")
expect(roof["points"][0] == [0, 0, 3] and roof["points"][-1] == [4, 0, 5], f"the roof's ends {roof['points']}")
counts = {row["name"]: row["converted"] for row in document["statistics"]}
expect(counts == {"(3) Line": 3, "(4) Line String": 1, "(22) Point String": 1}, f"statistics {counts}")

expect(run().returncode == 2, "no file is a usage error")
expect(run("--no-such-option", drawing).returncode == 2, "an unknown option is a usage error")
missing = run(drawing + ".missing")
expect(missing.returncode == 1 and missing.stderr.strip(), "a missing file is refused with a reason")
check = run("--check", drawing)
expect(check.returncode == 0 and check.stdout.strip() == "DGN V8", "the fast check")

# A progress bar on a terminal only: standard error as a pseudo-terminal, then as a pipe.
if hasattr(os, "openpty"):
    leader, follower = os.openpty()
    with subprocess.Popen([host, drawing], stdout=subprocess.DEVNULL, stderr=follower) as process:
        os.close(follower)
        shown = b""
        while True:
            try:
                chunk = os.read(leader, 4096)
            except OSError:  # the terminal closes with the host
                break
            if not chunk:
                break
            shown += chunk
        process.wait(timeout=60)
    os.close(leader)
    expect(process.returncode == 0, f"the read on a terminal exited {process.returncode}")
    expect(b"Murvel [" in shown and b"100%" in shown, f"no progress bar on a terminal: {shown[-200:]!r}")
    expect(shown.rstrip(b" ").endswith(b"\r"), "the bar is not taken off its line at the end")
expect("Murvel [" not in text.stderr, "a progress bar went into a pipe")

for failure in failures:
    print("FAILED:", failure)
sys.exit(1 if failures else 0)
