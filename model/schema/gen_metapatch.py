#!/usr/bin/env python3
"""Generates the metapatch tables from metapatch.txt.

    gen_metapatch.py <metapatch.txt> <output dir>

Writes metapatch_constants.h, metapatch_access.h, metapatch_cpu_load.h and
metapatch_tables.cpp into the output dir (metapatch_writer.py says what each holds).

The reader (metapatch_reader.py) takes the file apart line by line, the checker
(metapatch_checker.py) checks the rules between records, and the writer
(metapatch_writer.py) writes the C++. Any problem stops the build with a message naming
the file, the line and the entry, and nothing is written. The grammar of metapatch.txt
is described at its top.
"""

import os
import sys

# The modules sit next to this script; keep the source tree free of compiled copies.
sys.dont_write_bytecode = True

from metapatch_checker import check  # noqa: E402
from metapatch_format import SchemaError  # noqa: E402
from metapatch_reader import read_schema  # noqa: E402
from metapatch_writer import generate  # noqa: E402


def main(argv):
    if len(argv) != 3:
        sys.stderr.write('usage: gen_metapatch.py <metapatch.txt> <output dir>\n')
        return 2
    try:
        schema = read_schema(argv[1])
        types = check(schema, argv[1])
        os.makedirs(argv[2], exist_ok=True)
        generate(schema, types, argv[2])
    except SchemaError as e:
        sys.stderr.write('metapatch schema error: %s\n' % e)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
