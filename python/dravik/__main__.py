"""`python3 -m dravik COMMAND ...`: the package's commands, one row each in
COMMANDS (the module that has the command's main(argv) function and a line
of help), so that a command is added with one row."""

from __future__ import annotations

import importlib
import sys
from typing import List, Optional

#: command: (module with main(argv) -> exit status, what it does)
COMMANDS = {
    "report": ("dravik.report._cli", "an HTML report of library files: check, reports, plots"),
}


def usage() -> str:
    """The usage text listing the commands."""
    lines = ["usage: python3 -m dravik COMMAND [OPTIONS] ...", "", "commands:"]
    lines += [f"  {name:<10} {what}" for name, (_, what) in COMMANDS.items()]
    lines += ["", "python3 -m dravik COMMAND --help gives the options of one."]
    return "\n".join(lines)


def main(argv: Optional[List[str]] = None) -> int:
    """Runs the command named first in argv (the process's arguments when
    None) and gives its exit status; 2 with the usage on standard error for
    no command or an unknown one, 0 with it on standard output for --help."""
    args = sys.argv[1:] if argv is None else list(argv)
    if args and args[0] in ("-h", "--help"):
        print(usage())
        return 0
    if not args or args[0] not in COMMANDS:
        said = f"unknown command {args[0]!r}" if args else "no command given"
        print(f"dravik: {said}\n{usage()}", file=sys.stderr)
        return 2
    module = importlib.import_module(COMMANDS[args[0]][0])
    return module.main(args[1:])


if __name__ == "__main__":
    sys.exit(main())
