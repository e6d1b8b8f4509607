"""What the benchmark reports share: the way they fail, and reading Google Benchmark's JSON."""
import json
import sys


def fail(program, message):
    """Ends the run with status 2 after one line that names the program."""
    print(f"{program}: {message}", file=sys.stderr)
    sys.exit(2)


def read_json(program, path):
    """The JSON document at path; fails with a message when it cannot be read."""
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError) as error:
        fail(program, f"cannot read {path}: {error}")
    return None
