#!/usr/bin/python3
"""Reads the standard part of our PKCS#11 header and writes two files:
a probe program that prints, from the independent header of p11-kit, the
value of every constant and the size and field offsets of every structure we
define; and the static assertions that compare ours with those values."""
import re
import sys

header, probe_out, asserts_out = sys.argv[1:4]
text = open(header, encoding="utf-8").read()
standard = text.split("// The card line's vendor definitions")[0]

constants = re.findall(r"constexpr\s+\w+\s+(CK\w+)\s*=", standard)
# Scalar types by name; p11-kit has no name for the key-derivation type.
scalars = [name for base, name in re.findall(r"^typedef\s+([\w ]+?)\s+(CK_\w+);", standard, re.M)
           if not name.endswith("_PTR") and name != "CK_EC_KDF_TYPE"]
structs = []
for name, body in re.findall(r"^struct (CK_\w+) \{(.*?)^\};", standard, re.M | re.S):
    if name == "CK_FUNCTION_LIST":
        continue
    fields = re.findall(r"^\s+[\w ]+?\s\**(\w+)(?:\[\d+\])?;", body, re.M)
    structs.append((name, fields))
functions = re.findall(r"^\s+X\((\w+),", standard.split("#define CK_PKCS11_FUNCTIONS")[1], re.M)
structs.append(("CK_FUNCTION_LIST", ["version"] + ["C_" + f for f in functions]))

with open(probe_out, "w", encoding="utf-8") as out:
    out.write('#include <p11-kit/pkcs11.h>\n#include <cstddef>\n#include <cstdio>\n\nint main()\n{\n')
    out.write('    std::printf("#pragma once\\n#include <cstddef>\\nnamespace oracle {\\n");\n')
    for c in constants:
        out.write(f'#ifdef {c}\n    std::printf("constexpr bool has_{c} = true; '
                  f'constexpr unsigned long long {c} = 0x%llxULL;\\n", '
                  f'(unsigned long long)({c}));\n#else\n'
                  f'    std::printf("constexpr bool has_{c} = false; '
                  f'constexpr unsigned long long {c} = 0;\\n");\n#endif\n')
    for s in scalars:
        out.write(f'    std::printf("constexpr std::size_t size_{s} = %zu;\\n", sizeof({s}));\n')
    for name, fields in structs:
        out.write(f'    std::printf("constexpr std::size_t size_{name} = %zu;\\n", sizeof({name}));\n')
        for f in fields:
            out.write(f'    std::printf("constexpr std::size_t offset_{name}_{f} = %zu;\\n", '
                      f'offsetof({name}, {f}));\n')
    out.write('    std::printf("}\\n");\n    return 0;\n}\n')

with open(asserts_out, "w", encoding="utf-8") as out:
    for c in constants:
        out.write(f'static_assert(!oracle::has_{c} || {c} == oracle::{c}, "{c}");\n')
    for s in scalars:
        out.write(f'static_assert(sizeof({s}) == oracle::size_{s}, "{s}");\n')
    for name, fields in structs:
        out.write(f'static_assert(sizeof({name}) == oracle::size_{name}, "{name}");\n')
        for f in fields:
            out.write(f'static_assert(offsetof({name}, {f}) == oracle::offset_{name}_{f}, '
                      f'"{name}::{f}");\n')
    out.write("// Standard constants the independent header does not define.\n")
    out.write("constexpr const char *kOracleLacks[] = {\n")
    for c in constants:
        out.write(f'    oracle::has_{c} ? nullptr : "{c}",\n')
    out.write("};\n")
