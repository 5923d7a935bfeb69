#!/usr/bin/env python3
"""Prints the game time of a moment worth a picture in a `vantor --trace` file of one level.

    pick-moment.py TRACE.jsonl start|stack|container-hit|chain|end|panel:NAME

Only the first level played in the trace counts (`panel:NAME`, half a second after the panel of
that class first opens, looks at the whole trace). Each moment is a little after its event, so
what the event set off (a burst, a pose) is on screen. Exits 1 naming the moment when the level
has none.
"""
import json
import sys


def first_level(path):
    events, started = [], False
    with open(path) as f:
        for line in f:
            e = json.loads(line)
            if e["event"] == "levelStarted":
                if started:
                    break
                started = True
            if started:
                events.append(e)
            if started and e["event"] == "levelResulted":
                break
    return events


def pick(events, moment):
    if moment == "start":
        return next(e["time"] + 0.8 for e in events if e["event"] == "levelStarted")
    if moment == "stack":
        # The tallest stack before the first rocket leaves it.
        best, at = 0, None
        for e in events:
            if e["event"] in ("rocketHit", "rocketLaunched", "levelResulting"):
                break
            if e["event"] == "stackedRocketCount" and e["count"] > best:
                best, at = e["count"], e["time"]
        return at + 0.45 if at is not None and best >= 5 else None
    if moment == "container-hit":
        launched = None
        for e in events:
            if e["event"] == "rocketLaunched":
                launched = e["time"]
            if (e["event"] == "rocketHit" and e["type"] == "Container" and launched is not None
                    and e["time"] - launched < 3.0):
                return e["time"] + 0.05
        return None
    if moment == "chain":
        times = [e["time"] for e in events if e["event"] == "explosion"]
        for a, b in zip(times, times[1:]):
            if b - a < 0.3:
                return a + 0.12
        return None
    if moment == "end":
        # The rider celebrating past the finish, before the result's panel covers the track.
        done = next((e["time"] for e in events if e["event"] == "playerCompleted"), None)
        result = next((e["time"] for e in events if e["event"] == "levelResulting"), None)
        if done is None:
            return None
        return min(done + 0.9, result - 0.1) if result is not None else done + 0.9
    raise SystemExit(f"pick-moment.py: unknown moment '{moment}'")


def all_events(path):
    with open(path) as f:
        return [json.loads(line) for line in f]


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    moment = sys.argv[2]
    if moment.startswith("panel:"):
        name = moment[len("panel:"):]
        at = next((e["time"] + 0.5 for e in all_events(sys.argv[1])
                   if e["event"] == "panelOpened" and e["name"] == name), None)
    else:
        events = first_level(sys.argv[1])
        at = pick(events, moment) if events else None
    if at is None:
        print(f"pick-moment.py: the level in {sys.argv[1]} has no '{sys.argv[2]}' moment",
              file=sys.stderr)
        sys.exit(1)
    print(f"{at:.3f}")


if __name__ == "__main__":
    main()
